#pragma once
// The default behaviour of every opcode that the title table gives per-title variants, as one
// always-inline body per opcode. The default handler doXX is defaultBody<0xXX>, and a per-title
// variant runs the same body on its default path, so a variant cannot drift from its default and
// pays no call for it.
//
//     template <> void CPU65816<System>::do8D<4190u>() { ...per-title test...; defaultBody<0x8D>(*this); }

#include <cstdint>

#include "emulator/cpu/ArithmeticCompare.h"
#include "emulator/cpu/BitTest.h"
#include "emulator/cpu/BlockMove.h"
#include "emulator/cpu/ControlFlowBranches.h"
#include "emulator/cpu/ControlFlowInterrupts.h"
#include "emulator/cpu/ControlFlowJumps.h"
#include "emulator/cpu/FlagsMode.h"
#include "emulator/cpu/IncDec.h"
#include "emulator/cpu/Loads.h"
#include "emulator/cpu/Logical.h"
#include "emulator/cpu/ShiftRotate.h"
#include "emulator/cpu/StackTransferRegisters.h"
#include "emulator/cpu/StackTransferStack.h"
#include "emulator/cpu/Stores.h"

namespace KMRD {

// Only the opcodes below have a default body.
template <uint8_t Opcode>
void defaultBody(CPU& cpu) = delete;

#define KMRD_DEFAULT_BODY(op) template <> [[gnu::always_inline]] inline void defaultBody<0x##op>(CPU& cpu)

// ---- loads
// LDY #
KMRD_DEFAULT_BODY(A0) { loads::loadImmediate<loads::Target::Y>(cpu); }
// LDX #
KMRD_DEFAULT_BODY(A2) { loads::loadImmediate<loads::Target::X>(cpu); }
// LDA #
KMRD_DEFAULT_BODY(A9) { loads::loadImmediate<loads::Target::A>(cpu); }
// LDA d,s
KMRD_DEFAULT_BODY(A3) {
    loads::loadFrom<loads::Target::A>(cpu, addressing::stackRelative(cpu, addressing::Latch::Yes));
}
// LDA d
KMRD_DEFAULT_BODY(A5) {
    loads::loadFrom<loads::Target::A>(cpu, addressing::direct(cpu, addressing::Latch::Yes));
}
// LDY a
KMRD_DEFAULT_BODY(AC) {
    loads::loadFrom<loads::Target::Y>(cpu, addressing::absolute(cpu, addressing::Latch::Yes));
}
// LDA a
KMRD_DEFAULT_BODY(AD) {
    loads::loadFrom<loads::Target::A>(cpu, addressing::absolute(cpu, addressing::Latch::Yes));
}
// LDA a,y
KMRD_DEFAULT_BODY(B9) {
    loads::loadFrom<loads::Target::A>(cpu, addressing::absoluteIndexed(cpu, cpu.y, addressing::Latch::Yes));
}
// LDA a,x
KMRD_DEFAULT_BODY(BD) {
    loads::loadFrom<loads::Target::A>(cpu, addressing::absoluteIndexed(cpu, cpu.x, addressing::Latch::Yes));
}
// LDA al,x
KMRD_DEFAULT_BODY(BF) {
    loads::loadFrom<loads::Target::A>(cpu,
        addressing::absoluteLongIndexed(cpu, cpu.x, addressing::Latch::Yes));
}
// LDA [d]
KMRD_DEFAULT_BODY(A7) {
    loads::loadFrom<loads::Target::A>(cpu,
        addressing::directIndirectLong(cpu, addressing::Latch::Yes, addressing::Latch::Yes));
}
// LDA [d],y: only the pointer's bank byte is latched
KMRD_DEFAULT_BODY(B7) {
    loads::loadFrom<loads::Target::A>(cpu,
        addressing::directIndirectLongIndexed(cpu, addressing::Latch::No, addressing::Latch::Yes));
}

// ---- stores
// STZ d
KMRD_DEFAULT_BODY(64) {
    stores::store<stores::Source::Zero>(cpu, addressing::direct(cpu, addressing::Latch::No));
}
// STA d,s
KMRD_DEFAULT_BODY(83) {
    stores::store<stores::Source::A>(cpu, addressing::stackRelative(cpu, addressing::Latch::No));
}
// STA d
KMRD_DEFAULT_BODY(85) {
    stores::store<stores::Source::A>(cpu, addressing::direct(cpu, addressing::Latch::No));
}
// STY a
KMRD_DEFAULT_BODY(8C) {
    stores::store<stores::Source::Y>(cpu, addressing::absolute(cpu, addressing::Latch::Yes));
}
// STA a
KMRD_DEFAULT_BODY(8D) {
    stores::store<stores::Source::A>(cpu, addressing::absolute(cpu, addressing::Latch::Yes));
}
// STX a
KMRD_DEFAULT_BODY(8E) {
    stores::store<stores::Source::X>(cpu, addressing::absolute(cpu, addressing::Latch::Yes));
}
// STZ a: nothing latched
KMRD_DEFAULT_BODY(9C) {
    stores::store<stores::Source::Zero>(cpu, addressing::absolute(cpu, addressing::Latch::No));
}
// STA al
KMRD_DEFAULT_BODY(8F) {
    stores::store<stores::Source::A>(cpu, addressing::absoluteLong(cpu, addressing::Latch::No));
}
// STA a,y
KMRD_DEFAULT_BODY(99) {
    stores::store<stores::Source::A>(cpu, addressing::absoluteIndexed(cpu, cpu.y, addressing::Latch::No));
}
// STA a,x
KMRD_DEFAULT_BODY(9D) {
    stores::store<stores::Source::A>(cpu, addressing::absoluteIndexed(cpu, cpu.x, addressing::Latch::No));
}
// STA al,x
KMRD_DEFAULT_BODY(9F) {
    stores::store<stores::Source::A>(cpu, addressing::absoluteLongIndexed(cpu, cpu.x, addressing::Latch::No));
}
// STA (d): the direct-page penalty after the pointer read
KMRD_DEFAULT_BODY(92) {
    stores::store<stores::Source::A>(cpu,
        addressing::directIndirectPenaltyLast(cpu, addressing::Latch::Yes, addressing::Latch::No));
}
// STA [d],y: the pointer's bank byte is latched
KMRD_DEFAULT_BODY(97) {
    stores::store<stores::Source::A>(cpu,
        addressing::directIndirectLongIndexed(cpu, addressing::Latch::Yes, addressing::Latch::Yes));
}

// ---- logical, compare and bit test
// AND #
KMRD_DEFAULT_BODY(29) { logical::logicalImmediate<logical::kAnd>(cpu); }
// EOR #
KMRD_DEFAULT_BODY(49) { logical::logicalImmediate<logical::kXor>(cpu); }
// CPY #
KMRD_DEFAULT_BODY(C0) { compare::compareImmediate<compare::Register::Y>(cpu); }
// CMP #
KMRD_DEFAULT_BODY(C9) { compare::compareImmediate<compare::Register::A>(cpu); }
// BIT #
KMRD_DEFAULT_BODY(89) { bittest::bitImmediate(cpu); }
// TSB d: the internal operation inside the direct-page indexed penalty
KMRD_DEFAULT_BODY(04) {
    alu::readModifyWrite<bittest::Tsb>(cpu, alu::directWithInternal(cpu), alu::Internal::None);
}
// TSB a: the internal operation after the write
KMRD_DEFAULT_BODY(0C) {
    alu::readModifyWrite<bittest::Tsb>(cpu,
        addressing::absolute(cpu, addressing::Latch::Yes), alu::Internal::AfterWrite);
}

// ---- shifts, increments and decrements
// ASL A
KMRD_DEFAULT_BODY(0A) { alu::accumulatorModify<shift::ShiftLeft>(cpu); }
// DEC A
KMRD_DEFAULT_BODY(3A) { alu::accumulatorModify<incdec::Decrement>(cpu); }
// DEC d
KMRD_DEFAULT_BODY(C6) {
    alu::readModifyWrite<incdec::Decrement>(cpu, alu::directWithInternal(cpu), alu::Internal::None);
}
// INC d
KMRD_DEFAULT_BODY(E6) {
    alu::readModifyWrite<incdec::Increment>(cpu, alu::directWithInternal(cpu), alu::Internal::None);
}
// DEC a
KMRD_DEFAULT_BODY(CE) {
    alu::readModifyWrite<incdec::Decrement>(cpu,
        addressing::absolute(cpu, addressing::Latch::Yes), alu::Internal::BeforeRead);
}
// INC a
KMRD_DEFAULT_BODY(EE) {
    alu::readModifyWrite<incdec::Increment>(cpu,
        addressing::absolute(cpu, addressing::Latch::Yes), alu::Internal::BeforeRead);
}
// DEC a,x
KMRD_DEFAULT_BODY(DE) {
    incdec::decrementMemory(cpu, addressing::absoluteIndexed(cpu, cpu.x, addressing::Latch::Yes));
}
// INY
KMRD_DEFAULT_BODY(C8) { transfers::stepIndex(cpu, cpu.y, 1); }
// INX
KMRD_DEFAULT_BODY(E8) { transfers::stepIndex(cpu, cpu.x, 1); }

// ---- transfers and flags
// TAX
KMRD_DEFAULT_BODY(AA) { transfers::transferIndex(cpu, cpu.x, cpu.a); }
// TDC
KMRD_DEFAULT_BODY(7B) { transfers::transferDirectToA(cpu); }
// CLC
KMRD_DEFAULT_BODY(18) { flags::setFlag(cpu, cpu.flagC, 0); }
// SEC
KMRD_DEFAULT_BODY(38) { flags::setFlag(cpu, cpu.flagC, 1); }
// SEI
KMRD_DEFAULT_BODY(78) { flags::setFlag(cpu, cpu.flagI, 1); }
// CLD
KMRD_DEFAULT_BODY(D8) { flags::setFlag(cpu, cpu.flagD, 0); }
// REP
KMRD_DEFAULT_BODY(C2) { flags::resetStatusBits(cpu); }
// SEP
KMRD_DEFAULT_BODY(E2) { flags::setStatusBits(cpu); }
// XCE
KMRD_DEFAULT_BODY(FB) { flags::exchangeCarryAndEmulation(cpu); }

// ---- stack
// PHP
KMRD_DEFAULT_BODY(08) { stack::pushByte(cpu, cpu.getP()); }
// PHD
KMRD_DEFAULT_BODY(0B) { stack::pushDirect(cpu); }
// PHA
KMRD_DEFAULT_BODY(48) { stack::pushAccumulator(cpu); }
// PHY
KMRD_DEFAULT_BODY(5A) { stack::pushIndex(cpu, cpu.y); }
// PHB
KMRD_DEFAULT_BODY(8B) { stack::pushByte(cpu, cpu.dbr); }
// PHX
KMRD_DEFAULT_BODY(DA) { stack::pushIndex(cpu, cpu.x); }
// PLA
KMRD_DEFAULT_BODY(68) { stack::pullAccumulator(cpu); }
// PLY
KMRD_DEFAULT_BODY(7A) { stack::pullIndex(cpu, cpu.y); }
// PLB
KMRD_DEFAULT_BODY(AB) { stack::pullDataBank(cpu); }
// PLX
KMRD_DEFAULT_BODY(FA) { stack::pullIndex(cpu, cpu.x); }

// ---- control flow
// BRK
KMRD_DEFAULT_BODY(00) {
    interrupts::softwareInterrupt(cpu, interrupts::kVectorBrkNative, interrupts::kVectorBrkEmulation);
}
// JSR a
KMRD_DEFAULT_BODY(20) { jumps::jumpToSubroutine(cpu); }
// JSL al
KMRD_DEFAULT_BODY(22) { jumps::jumpToSubroutineLong(cpu); }
// JSR (a,x)
KMRD_DEFAULT_BODY(FC) { jumps::jumpToSubroutineIndexedIndirect(cpu); }
// JMP a
KMRD_DEFAULT_BODY(4C) { jumps::jumpAbsolute(cpu); }
// JML al
KMRD_DEFAULT_BODY(5C) { jumps::jumpLong(cpu); }
// JML [a]
KMRD_DEFAULT_BODY(DC) { jumps::jumpIndirectLong(cpu); }
// RTS
KMRD_DEFAULT_BODY(60) { jumps::returnFromSubroutine(cpu); }
// RTL
KMRD_DEFAULT_BODY(6B) { jumps::returnFromSubroutineLong(cpu); }
// RTI
KMRD_DEFAULT_BODY(40) { jumps::returnFromInterrupt(cpu); }
// BRA
KMRD_DEFAULT_BODY(80) { branches::branchAlways(cpu); }
// BNE
KMRD_DEFAULT_BODY(D0) { branches::conditionalBranch(cpu, cpu.flagZ == 0); }
// BEQ
KMRD_DEFAULT_BODY(F0) { branches::conditionalBranch(cpu, cpu.flagZ != 0); }
// MVN: one byte per execution
KMRD_DEFAULT_BODY(54) { blockmove::blockMove<+1>(cpu); }

#undef KMRD_DEFAULT_BODY

} // namespace KMRD
