#pragma once
// Family 4344 (one title): the colours the game stores at four sites scaled by a factor that two load
// sites choose.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// Game data of ours (emulator/titles/data/): the palette of work RAM $2640-$265F that halves colours.
extern const std::array<uint8_t, 32> family4344PaletteSignature;

// A (16 bits) becomes the colour whose components are scaled by t4344_colourScale, rounded and
// clamped to 0-31; a scale of 0.0 (none set yet) gives black. Always 0: the store follows.
int n4344_ScaleColour(CPU& cpu);

}  // namespace KMRD::titles
