#pragma once
// Family 4124 (titles 4124-4128): at one LDA # per title, a game state held in five work-RAM bytes
// sets bit 6 of A instead of the load.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

inline uint32_t addr4124_hook;  // the LDA #, 23-bit form

// When bank-0 work RAM $0010, $0011, $04C6, $00B0 and $001C hold 9, 0, 3, 0 and 22: A's low byte gets
// bit 6 and PC steps over a one-byte immediate; flags and cycles stay. Nonzero when it did so.
int n4124_PatchAOnRamState(CPU& cpu);

}  // namespace KMRD::titles
