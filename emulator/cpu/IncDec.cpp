// INC and DEC on A and memory: the 10 default handlers and decMemory. C, V and the other flags
// keep their values; every memory form charges its internal operation before the read. The forms
// with a per-title variant are their default bodies (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;
using alu::Internal;
using incdec::Increment;

inline uint32_t directIndexedX(CPU& cpu) {
    return addressing::directIndexed(cpu, cpu.x, Latch::Yes, PenaltyOrder::BeforeOperand);
}

}  // namespace

// The per-title DEC a,x variants end here: internal operation, read, write, flags.
void CPU65816<System>::decMemory(uint32_t address24) { incdec::decrementMemory(*this, address24); }

void CPU65816<System>::do1A() { alu::accumulatorModify<Increment>(*this); }
void CPU65816<System>::do3A() { defaultBody<0x3A>(*this); }

void CPU65816<System>::doE6() { defaultBody<0xE6>(*this); }
void CPU65816<System>::doC6() { defaultBody<0xC6>(*this); }

void CPU65816<System>::doF6() { alu::readModifyWrite<Increment>(*this, directIndexedX(*this), Internal::BeforeRead); }
void CPU65816<System>::doD6() {
    alu::readModifyWrite<incdec::Decrement>(*this, directIndexedX(*this), Internal::BeforeRead);
}

void CPU65816<System>::doEE() { defaultBody<0xEE>(*this); }
void CPU65816<System>::doCE() { defaultBody<0xCE>(*this); }

void CPU65816<System>::doFE() { alu::readModifyWrite<Increment>(*this, addrAbsoluteX(), Internal::BeforeRead); }
void CPU65816<System>::doDE() { defaultBody<0xDE>(*this); }

}  // namespace KMRD
