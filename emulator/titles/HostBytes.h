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

}  // namespace KMRD::titles
