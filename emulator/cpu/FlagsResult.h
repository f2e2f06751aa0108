#pragma once
// N and Z from a result at the width it was written; every such update marks the packed P stale.

#include "emulator/cpu/System.h"

namespace KMRD {

inline void setResultFlags8(CPU65816<System>& cpu, uint8_t value) {
    cpu.flagN = value >> 7;
    cpu.flagZ = value == 0;
    cpu.pStale = 1;
}

inline void setResultFlags16(CPU65816<System>& cpu, uint16_t value) {
    cpu.flagN = uint8_t(value >> 15);
    cpu.flagZ = value == 0;
    cpu.pStale = 1;
}

// In emulation mode S is kept in page 1 at the points each instruction names.
inline void stackToPageOne(CPU65816<System>& cpu) {
    if (cpu.flagE) cpu.s = uint16_t(0x0100 | (cpu.s & 0xFF));
}

}  // namespace KMRD
