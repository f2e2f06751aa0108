#pragma once
// Family 4248 (title 4248): the flashing filter told when a flash comes and how hard to filter,
// the fixed colour halved or scaled, colours darkened as the game writes them, and two effect
// speeds of the game adjusted.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// Game data of ours (emulator/titles/data/): colours 0-127 of the scene whose flashes are filtered
// hardest; a negative entry matches any colour.
extern const std::array<int32_t, 128> family4248ReferencePalette;

// When work RAM $F586 is 2 or 4: each component of the colour in A reduced by the amount of index
// work RAM $EE56 (not below 0), bit 15 cleared. Always 0: the default store follows.
int n4248_DarkenColour(CPU& cpu);
// The intensity in A's bits 0-4 scaled by the mode in work RAM $F586 (3, $A9, $BA, $DC); bits 5-7
// and A's high byte kept, A unchanged for any other mode. Always 0: the default store follows.
int n4248_ScaleFixedColour(CPU& cpu);

}  // namespace KMRD::titles
