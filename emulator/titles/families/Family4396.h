#pragma once
// Family 4396 (title 4396): flashing scenes known by code address, A and the colours 32-47 switch the
// flash filter on for a few frames; one computed value is darkened and the fixed colour's blue and
// green cleared.

#include <array>
#include <cstdint>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

// Game data of ours (emulator/titles/data/): the scene palettes of colours 32-47. The first three
// begin with $45D2, $420C and $38EE; the fifth is compared without its colour 38.
inline constexpr unsigned kFamily4396FirstColour = 32;
inline constexpr unsigned kFamily4396SkippedColour = 38;
extern const std::array<std::array<uint16_t, 16>, 5> family4396References;

}  // namespace KMRD::titles
