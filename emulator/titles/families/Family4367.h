#pragma once
// Family 4367 (title 4367): one 64-byte tile of video RAM replaced on a recognised screen, and two
// white colour flashes softened by blending instead of storing.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// Game data of ours (emulator/titles/data/): the replacement tile (32 words, as its 64 bytes), the
// 32 video-RAM words it replaces, and the two 14-byte palettes recognised at work RAM $2182-$218F.
extern const std::array<uint16_t, 32> pCgx580_1;
extern const std::array<uint16_t, 32> family4367TileReference;
extern const std::array<uint8_t, 14> family4367PaletteA;
extern const std::array<uint8_t, 14> family4367PaletteB;

// With BG2's vertical scroll last written 191 and the reference at word $7AC0: pCgx580_1 written
// there through the video-RAM ports (three times over, as the game's code does).
void nTMX_Delete_VXName(CPU& cpu);

}  // namespace KMRD::titles
