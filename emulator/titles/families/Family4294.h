#pragma once
// Title 4294: 96 colours faded toward a dark grey as a game counter rises, a flag set when the
// counter is 1, and one store skipped.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// Colours 32-127 as the fade starts from them: game data of ours (emulator/titles/data/).
inline constexpr size_t kFadeColours4294 = 96;
extern const std::array<uint16_t, kFadeColours4294> family4294Source;

// With w the work-RAM word at $0121 and t = (w - 46) / 54 held to 0-1: each component c of the source
// colours moved to c + (8 - c) x t, the colours stored into CGRAM from colour 32 as one block. Always
// 0: the default STA follows.
int nTNC_Fpa_886_Program_00(CPU& cpu);

} // namespace KMRD::titles
