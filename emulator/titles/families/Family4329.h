#pragma once
// Family 4329 (one title): colours the game stores turned into a green monochrome ramp, or pulled
// toward green on the screens whose palette carries one of two signatures.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// Green ramp colours indexed by twice a colour's luminance (index 62 is the largest reached).
extern const std::array<uint16_t, 64> greenMonochromeRamp;
// Game data of ours (emulator/titles/data/): the two palette signatures that select the pull toward
// green.
extern const std::array<std::array<uint8_t, 32>, 2> family4329PaletteSignatures;

// The ramp colour of `colour`'s luminance.
uint16_t greenRampColour(uint16_t colour);

// Before the game's STA [$2F],Y: with Y = 62 the mode is chosen again from the palette; while a mode
// is on, A becomes the colour about to be overwritten, turned green. Returns 0.
int nTNQ_Program_Battle_Write_Green(CPU& cpu);

// The mode and weight of the hook: process-wide, kept over loads, power-on and reset. Tests start
// from the values at process start through this.
void resetTNQ_Green();
int32_t tnqGreenMode();

}  // namespace KMRD::titles
