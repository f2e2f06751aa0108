// INC and DEC on A and memory: the 10 default handlers and decMemory. C, V and the other flags
// keep their values; every memory form charges its internal operation before the read.

#include "emulator/cpu/AluOperands.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;
using alu::Internal;

template <int Step>
struct AddStep {
    static uint8_t apply8(CPU& cpu, uint8_t v) {
        const uint8_t r = uint8_t(v + Step);
        cpu.flagN = r >> 7;
        cpu.flagZ = r == 0;
        cpu.pStale = 1;
        return r;
    }
    static uint16_t apply16(CPU& cpu, uint16_t v) {
        const uint16_t r = uint16_t(v + Step);
        cpu.flagN = uint8_t(r >> 15);
        cpu.flagZ = r == 0;
        cpu.pStale = 1;
        return r;
    }
};

using Increment = AddStep<1>;
using Decrement = AddStep<-1>;

inline uint32_t directIndexedX(CPU& cpu) {
    return addressing::directIndexed(cpu, cpu.x, Latch::Yes, PenaltyOrder::BeforeOperand);
}

}  // namespace

// The per-title DEC a,x variants end here: internal operation, read, write, flags.
void CPU65816<System>::decMemory(uint32_t address24) {
    alu::readModifyWrite<Decrement>(*this, address24 & 0xFFFFFF, Internal::BeforeRead);
}

void CPU65816<System>::do1A() { alu::accumulatorModify<Increment>(*this); }
void CPU65816<System>::do3A() { alu::accumulatorModify<Decrement>(*this); }

void CPU65816<System>::doE6() { alu::readModifyWrite<Increment>(*this, alu::directWithInternal(*this), Internal::None); }
void CPU65816<System>::doC6() { alu::readModifyWrite<Decrement>(*this, alu::directWithInternal(*this), Internal::None); }

void CPU65816<System>::doF6() { alu::readModifyWrite<Increment>(*this, directIndexedX(*this), Internal::BeforeRead); }
void CPU65816<System>::doD6() { alu::readModifyWrite<Decrement>(*this, directIndexedX(*this), Internal::BeforeRead); }

void CPU65816<System>::doEE() {
    alu::readModifyWrite<Increment>(*this, addressing::absolute(*this, Latch::Yes), Internal::BeforeRead);
}
void CPU65816<System>::doCE() {
    alu::readModifyWrite<Decrement>(*this, addressing::absolute(*this, Latch::Yes), Internal::BeforeRead);
}

void CPU65816<System>::doFE() { alu::readModifyWrite<Increment>(*this, addrAbsoluteX(), Internal::BeforeRead); }
void CPU65816<System>::doDE() { decMemory(addressing::absoluteIndexed(*this, x, Latch::Yes)); }

}  // namespace KMRD
