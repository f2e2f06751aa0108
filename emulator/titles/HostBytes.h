#pragma once
// Reads of the per-title code that must not be bus accesses: nothing charged, no I/O register read,
// nothing latched twice.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// The byte at a 24-bit bus address when it lies in host memory (ROM, RAM); -1 elsewhere.
inline int hostByte(System& sys, uint32_t address24) {
    const uint8_t* byte = sys.hostPointer(uint8_t(address24 >> 16), uint16_t(address24));
    return byte ? *byte : -1;
}

// The 24-bit pointer at bank-0 D + offset, low byte first (each byte's address wrapping in bank 0);
// -1 when a byte lies off host memory.
inline int32_t directPagePointer(CPU& cpu, uint16_t offset) {
    int32_t pointer = 0;
    for (int i = 0; i < 3; ++i) {
        const int byte = hostByte(cpu.system(), uint16_t(cpu.d + offset + i));
        if (byte < 0) return -1;
        pointer |= byte << (8 * i);
    }
    return pointer;
}

}  // namespace KMRD::titles
