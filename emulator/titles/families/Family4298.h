#pragma once
// Family 4298 (titles 4298, 4299, 4300): BG2's horizontal scroll reset while a known palette is on
// screen.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

inline uint32_t addr4298_scroll; // STX a, 23-bit form

// When X has bit 5 set and colours 64-127 of the raw CGRAM copy are one of the two reference
// palettes: 0 written twice to BG2's horizontal scroll ($210F). Always 0: the default STX follows.
int n4298_ResetScroll(CPU& cpu);

} // namespace KMRD::titles
