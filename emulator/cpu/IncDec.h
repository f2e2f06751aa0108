#pragma once
// The INC and DEC operations on A and memory, shared by the default handlers (IncDec.cpp) and the
// per-title bodies (DefaultBodies.h). C, V and the other flags keep their values.

#include <cstdint>

#include "emulator/cpu/AluOperands.h"

namespace KMRD::incdec {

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

// DEC of a memory word or byte: internal operation, read, write, flags.
inline void decrementMemory(CPU& cpu, uint32_t address24) {
    alu::readModifyWrite<Decrement>(cpu, address24 & 0xFFFFFF, alu::Internal::BeforeRead);
}

}  // namespace KMRD::incdec
