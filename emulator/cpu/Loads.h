#pragma once
// The LDA, LDX and LDY operations, shared by the default load handlers (Loads.cpp) and the per-title
// bodies (DefaultBodies.h). The target is a template argument so each use compiles to straight-line
// code.

#include <cstdint>

#include "emulator/cpu/Addressing.h"
#include "emulator/cpu/AluOperands.h"

namespace KMRD::loads {

enum class Target : uint8_t { A, X, Y };

#define KMRD_HOT [[gnu::always_inline]] inline

template <Target T>
KMRD_HOT bool is8(const CPU& cpu) {
    return T == Target::A ? cpu.accumulatorIs8() : cpu.indexIs8();
}

template <Target T>
KMRD_HOT uint16_t& registerOf(CPU& cpu) {
    return T == Target::A ? cpu.a : T == Target::X ? cpu.x : cpu.y;
}

// The load's result: the low byte only at 8-bit width, N and Z from it, P marked stale.
template <Target T>
KMRD_HOT void set8(CPU& cpu, uint8_t value) {
    uint16_t& r = registerOf<T>(cpu);
    r = uint16_t((r & 0xFF00) | value);
    cpu.flagN = value >> 7;
    cpu.flagZ = value == 0;
    cpu.pStale = 1;
}

template <Target T>
KMRD_HOT void set16(CPU& cpu, uint16_t value) {
    registerOf<T>(cpu) = value;
    cpu.flagN = uint8_t(value >> 15);
    cpu.flagZ = value == 0;
    cpu.pStale = 1;
}

// Immediate: the width decides the operand length; only the 16-bit PC advances.
template <Target T>
KMRD_HOT void loadImmediate(CPU& cpu) {
    if (is8<T>(cpu))
        set8<T>(cpu, alu::immediate8(cpu));
    else
        set16<T>(cpu, alu::immediate16(cpu));
}

template <Target T>
KMRD_HOT void loadFrom(CPU& cpu, uint32_t address24) {
    if (is8<T>(cpu))
        set8<T>(cpu, addressing::readData8(cpu, address24));
    else
        set16<T>(cpu, addressing::readData16(cpu, address24));
}

#undef KMRD_HOT

}  // namespace KMRD::loads
