#pragma once
// Family 4307 (titles 4307, 4308, 4309): a stretch of the game's scroll set-up skipped and three HDMA
// channels programmed by the emulator instead, double-buffered by a work-RAM flag; title 4308 also
// keeps two work-RAM palettes close to reference palettes while a known scene is shown.

#include <array>
#include <cstdint>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

// 23-bit form.
inline uint32_t addr4307_skipFrom;    // REP
inline uint32_t addr4307_skipTo;      // its jump target
inline uint32_t addr4307_hdmaSetup;   // REP
inline uint32_t addr4307_disarm;      // STZ abs

// While t4307_hdmaArmed is set: the flag cleared and channels 0-2 set up for mode-2 HDMA to the BG2
// horizontal, BG1 horizontal and BG2 vertical scroll from the tables in bank $7F that bit 0 of work
// RAM $0304 chooses (fifteen bus writes in bank 0). Always 0.
int n4307_SetUpHdma(CPU& cpu);

// ---- Title 4308's game data (emulator/titles/data/)

// A reference scene: its 48-colour palette (work RAM $7F:0440-$7F:049F) and its 16-colour palette
// ($7F:05A0-$7F:05BF), little-endian words.
struct FadeScene4308 {
    std::array<uint8_t, 96> wide;
    std::array<uint8_t, 32> narrow;
};
extern const std::array<FadeScene4308, 2> kFadeScenes4308;
// Two 64-colour target palettes, at offsets 0 (scene 1) and 128 (scene 2).
extern const std::array<uint8_t, 256> kFadeTargets4308;

}  // namespace KMRD::titles
