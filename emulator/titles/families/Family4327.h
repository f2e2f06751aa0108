#pragma once
// Family 4327 (titles 4327, 4328, 4388; 4391-4393 share only its AND #): colour values the game loads
// replaced, one store held until the raster is inside a band of lines, and the countdown the flash
// compensation reads (t4327_flashCountdown, t4327_flashStrength).

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// 24-bit instruction addresses (23-bit triggers).
inline uint32_t addr4327_countdownTick;
inline uint32_t addr4327_lineWaitStore;
inline uint32_t addr4327_colourStore;

// A becomes one of two colours, chosen by X's low byte, when the direct-page byte $33 is 0. Returns 0.
int n4327_ColourOnDirectPage(CPU& cpu);
// For X 0-3, A becomes the colour of the game's table and the load is done (PC past the operand, no
// read, flags kept): the result is then nonzero.
int n4327_ColourByXAbsolute(CPU& cpu);
int n4327_ColourByXLong(CPU& cpu);

}  // namespace KMRD::titles
