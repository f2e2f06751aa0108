#pragma once
// The ASL, LSR, ROL and ROR operations, shared by the default shift and rotate handlers
// (ShiftRotate.cpp) and the per-title bodies (DefaultBodies.h). Each gives the new value and sets
// the flags, in the form the read-modify-write of AluOperands.h takes.

#include <cstdint>

#include "emulator/cpu/AluOperands.h"

namespace KMRD::shift {

inline uint8_t result8(CPU& cpu, uint8_t r) {
    cpu.flagN = r >> 7;
    cpu.flagZ = r == 0;
    cpu.pStale = 1;
    return r;
}

inline uint16_t result16(CPU& cpu, uint16_t r) {
    cpu.flagN = uint8_t(r >> 15);
    cpu.flagZ = r == 0;
    cpu.pStale = 1;
    return r;
}

struct ShiftLeft {
    static uint8_t apply8(CPU& cpu, uint8_t v) {
        cpu.flagC = v >> 7;
        return result8(cpu, uint8_t(v << 1));
    }
    static uint16_t apply16(CPU& cpu, uint16_t v) {
        cpu.flagC = uint8_t(v >> 15);
        return result16(cpu, uint16_t(v << 1));
    }
};

// LSR always clears N: a zero enters the top bit.
struct ShiftRight {
    static uint8_t apply8(CPU& cpu, uint8_t v) {
        cpu.flagC = v & 1;
        return result8(cpu, uint8_t(v >> 1));
    }
    static uint16_t apply16(CPU& cpu, uint16_t v) {
        cpu.flagC = v & 1;
        return result16(cpu, uint16_t(v >> 1));
    }
};

struct RotateLeft {
    static uint8_t apply8(CPU& cpu, uint8_t v) {
        const uint8_t carryIn = cpu.flagC;
        cpu.flagC = v >> 7;
        return result8(cpu, uint8_t(v << 1 | carryIn));
    }
    static uint16_t apply16(CPU& cpu, uint16_t v) {
        const uint8_t carryIn = cpu.flagC;
        cpu.flagC = uint8_t(v >> 15);
        return result16(cpu, uint16_t(v << 1 | carryIn));
    }
};

// ROR puts the old C into the top bit, so N is the old C.
struct RotateRight {
    static uint8_t apply8(CPU& cpu, uint8_t v) {
        const uint8_t carryIn = cpu.flagC;
        cpu.flagC = v & 1;
        return result8(cpu, uint8_t(v >> 1 | carryIn << 7));
    }
    static uint16_t apply16(CPU& cpu, uint16_t v) {
        const uint16_t carryIn = cpu.flagC;
        cpu.flagC = v & 1;
        return result16(cpu, uint16_t(v >> 1 | carryIn << 15));
    }
};

}  // namespace KMRD::shift
