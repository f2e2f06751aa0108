#pragma once
// Family 4370 (titles 4370, 4375, 4376): a copy of the game's 256-colour work-RAM palette kept, a
// brightened version of it shown during one effect and the copy restored afterwards, and two
// brightness values lowered.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

inline uint32_t addr4370_saveSite;       // JSR a, 24-bit
inline uint32_t addr4370_brightenSite;   // SEP, 24-bit
inline uint32_t addr4370_intensitySite;  // STA a, 23-bit
inline uint32_t addr4370_selectSite;     // STA a, 24-bit

// The lowered brightness of intensities 0-16; 17-31 give 5.
inline constexpr std::array<uint8_t, 17> intensityTable4370 = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};

// In the effect (work-RAM word $1FAD = $0405, byte $0058 = 2): colours 0-127 and 192-255 of the kept
// copy, half-way to white, into the work-RAM palette at $0300; colours 128-191 left as they are.
void n4370_BrightenSavedPalette(CPU& cpu);
// A's low byte 8 when the work-RAM byte at D + $27 is 1, 4 or 7, else 0.
void n4370_SelectByDirectPage(CPU& cpu);

}  // namespace KMRD::titles
