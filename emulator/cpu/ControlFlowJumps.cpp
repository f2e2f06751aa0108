// Jumps, subroutine calls and returns: JMP, JML, JSR, JSL, RTS, RTL and RTI. The forms with a
// per-title variant are their default bodies (DefaultBodies.h); the operations are in
// ControlFlowJumps.h.

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

namespace {

using jumps::bankPutBack;
using jumps::withPc;

}  // namespace

void CPU65816<System>::do4C() { defaultBody<0x4C>(*this); }  // JMP a

void CPU65816<System>::do6C() {  // JMP (a): pointer in bank 0, not latched
    System& sys = system();
    const uint16_t operand = fetch16Latch();
    cycles += 2 * sys.accessTime(operand);
    const uint16_t pointer = sys.read16(operand);
    programCounter = withPc(bankPutBack(programCounter), pointer);
}

void CPU65816<System>::do7C() {  // JMP (a,x)
    const uint16_t operand = fetch16();
    const uint16_t pointer = jumps::indexedIndirectPointer(*this, operand);
    programCounter = withPc(bankPutBack(programCounter), pointer);
    cycles += internalCycle;
}

void CPU65816<System>::do5C() { defaultBody<0x5C>(*this); }  // JML al
void CPU65816<System>::doDC() { defaultBody<0xDC>(*this); }  // JML [a]
void CPU65816<System>::do20() { defaultBody<0x20>(*this); }  // JSR a
void CPU65816<System>::doFC() { defaultBody<0xFC>(*this); }  // JSR (a,x)
void CPU65816<System>::do22() { defaultBody<0x22>(*this); }  // JSL al

// Also called directly by per-title hooks.
void CPU65816<System>::returnFromSubroutine() { jumps::returnFromSubroutine(*this); }

void CPU65816<System>::do60() { defaultBody<0x60>(*this); }  // RTS
void CPU65816<System>::do6B() { defaultBody<0x6B>(*this); }  // RTL
void CPU65816<System>::do40() { defaultBody<0x40>(*this); }  // RTI

}  // namespace KMRD
