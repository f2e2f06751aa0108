// The direct-write routine of the per-title CGRAM rules.
#pragma once

#include <cstdint>

#include "emulator/ppu/KPPU.h"

namespace KMRD::ppu {

// Stores `count` colours (at most 256) from the CGRAM byte address on, two bytes each, wrapping
// from entry 255 to entry 0; never writes entry 256 or past aCgram. The address is left alone;
// the backdrop follows entry 0.
void directWriteColours(KPPU& k, const uint16_t* colours, int count);

} // namespace KMRD::ppu
