#pragma once
// The CMP, CPX and CPY operations, shared by the default compare handlers (ArithmeticCompare.cpp)
// and the per-title bodies (DefaultBodies.h). A compare is always binary (the D flag is ignored),
// writes C, N and Z and never V.

#include <cstdint>

#include "emulator/cpu/AluOperands.h"

namespace KMRD::compare {

enum class Register : uint8_t { A, X, Y };

template <Register r>
inline bool is8(const CPU& cpu) {
    if constexpr (r == Register::A)
        return cpu.accumulatorIs8();
    else
        return cpu.indexIs8();
}

template <Register r>
inline uint16_t value(const CPU& cpu) {
    if constexpr (r == Register::A)
        return cpu.a;
    else if constexpr (r == Register::X)
        return cpu.x;
    else
        return cpu.y;
}

inline void compare8(CPU& cpu, uint8_t reg, uint8_t m) {
    cpu.flagC = reg >= m;
    cpu.flagZ = reg == m;
    cpu.flagN = uint8_t(reg - m) >> 7;
    cpu.pStale = 1;
}

inline void compare16(CPU& cpu, uint16_t reg, uint16_t m) {
    cpu.flagC = reg >= m;
    cpu.flagZ = reg == m;
    cpu.flagN = uint8_t(uint16_t(reg - m) >> 15);
    cpu.pStale = 1;
}

template <Register r>
inline void compareImmediate(CPU& cpu) {
    if (is8<r>(cpu))
        compare8(cpu, uint8_t(value<r>(cpu)), alu::immediate8(cpu));
    else
        compare16(cpu, value<r>(cpu), alu::immediate16(cpu));
}

// In line in every handler, so the common case is one flat function with one frame at most.
template <Register r>
[[gnu::always_inline]] inline void fromMemory(CPU& cpu, uint32_t address24) {
    if (is8<r>(cpu))
        compare8(cpu, uint8_t(value<r>(cpu)), addressing::readData8(cpu, address24));
    else
        compare16(cpu, value<r>(cpu), addressing::readData16(cpu, address24));
}

}  // namespace KMRD::compare
