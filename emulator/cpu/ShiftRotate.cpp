// ASL, LSR, ROL and ROR: the 20 default shift and rotate handlers. The memory forms are one
// read-modify-write each (AluOperands.h); they differ only in where the internal operation falls.
// ASL A is its default body (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;
using alu::Internal;
using shift::RotateLeft;
using shift::RotateRight;
using shift::ShiftLeft;
using shift::ShiftRight;

inline uint32_t shiftDirectIndexedX(CPU& cpu) {
    return addressing::directIndexed(cpu, cpu.x, Latch::Yes, PenaltyOrder::BeforeOperand);
}

}  // namespace

// ---- accumulator
void CPU65816<System>::do0A() { defaultBody<0x0A>(*this); }
void CPU65816<System>::do4A() { alu::accumulatorModify<ShiftRight>(*this); }
void CPU65816<System>::do2A() { alu::accumulatorModify<RotateLeft>(*this); }
void CPU65816<System>::do6A() { alu::accumulatorModify<RotateRight>(*this); }

// ---- direct: the internal operation is inside the direct-page indexed penalty, before the read
// (ROL d charges the same two amounts separately, which no access can tell apart).
void CPU65816<System>::do06() { alu::readModifyWrite<ShiftLeft>(*this, alu::directWithInternal(*this), Internal::None); }
void CPU65816<System>::do46() { alu::readModifyWrite<ShiftRight>(*this, alu::directWithInternal(*this), Internal::None); }
void CPU65816<System>::do26() { alu::readModifyWrite<RotateLeft>(*this, alu::directWithInternal(*this), Internal::None); }
void CPU65816<System>::do66() {
    alu::readModifyWrite<RotateRight>(*this, alu::directWithInternal(*this), Internal::None);
}

// ---- direct indexed: the internal operation after the write
void CPU65816<System>::do16() { alu::readModifyWrite<ShiftLeft>(*this, shiftDirectIndexedX(*this), Internal::AfterWrite); }
void CPU65816<System>::do56() { alu::readModifyWrite<ShiftRight>(*this, shiftDirectIndexedX(*this), Internal::AfterWrite); }
void CPU65816<System>::do36() { alu::readModifyWrite<RotateLeft>(*this, shiftDirectIndexedX(*this), Internal::AfterWrite); }
void CPU65816<System>::do76() { alu::readModifyWrite<RotateRight>(*this, shiftDirectIndexedX(*this), Internal::AfterWrite); }

// ---- absolute: ASL, LSR and ROL charge the internal operation after the write, ROR before the read
void CPU65816<System>::do0E() {
    alu::readModifyWrite<ShiftLeft>(*this, addressing::absolute(*this, Latch::Yes), Internal::AfterWrite);
}
void CPU65816<System>::do4E() {
    alu::readModifyWrite<ShiftRight>(*this, addressing::absolute(*this, Latch::Yes), Internal::AfterWrite);
}
void CPU65816<System>::do2E() {
    alu::readModifyWrite<RotateLeft>(*this, addressing::absolute(*this, Latch::Yes), Internal::AfterWrite);
}
void CPU65816<System>::do6E() {
    alu::readModifyWrite<RotateRight>(*this, addressing::absolute(*this, Latch::Yes), Internal::BeforeRead);
}

// ---- absolute indexed: a second internal operation only when the index leaves the data bank
void CPU65816<System>::do1E() { alu::readModifyWrite<ShiftLeft>(*this, addrAbsoluteX(), Internal::AfterWrite); }
void CPU65816<System>::do5E() { alu::readModifyWrite<ShiftRight>(*this, addrAbsoluteX(), Internal::AfterWrite); }
void CPU65816<System>::do3E() { alu::readModifyWrite<RotateLeft>(*this, addrAbsoluteX(), Internal::AfterWrite); }
void CPU65816<System>::do7E() { alu::readModifyWrite<RotateRight>(*this, addrAbsoluteX(), Internal::AfterWrite); }

}  // namespace KMRD
