#pragma once
// Family 4371 (title 4371): a built-in 128 x 32 image drawn into video RAM on a recognised screen, a
// palette block greyed instead of a block move, one colour-math setting changed on a recognised
// screen, and a few work-RAM bytes set.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// Game data of ours (emulator/titles/data/).
inline constexpr int kImageWidth4371 = 128, kImageHeight4371 = 32;
// The 128 words recognised at work RAM $BBD9 and the 128 that replace them.
extern const std::array<uint16_t, 128> family4371RamReference;
extern const std::array<uint16_t, 128> family4371RamReplacement;
// The 320 video-RAM words recognised from word $6AC0.
extern const std::array<uint16_t, 320> family4371VramReference;
// The image: one byte a pixel (0-3), row by row.
extern const std::array<uint8_t, kImageWidth4371 * kImageHeight4371> family4371Image;
// The four 16-byte palettes recognised at work RAM $0C40, $0C50, $0C60 and $0C70.
extern const std::array<std::array<uint8_t, 16>, 4> family4371PaletteReferences;
// Colours 0-127 of the colour-math screen; an entry below 0 matches any colour.
extern const std::array<int32_t, 128> family4371CgramReference;
// The video-RAM words of that screen at $3000-$307F and $3400-$347F.
extern const std::array<uint16_t, 128> family4371VramReferenceA;
extern const std::array<uint16_t, 128> family4371VramReferenceB;

// The image pixel by pixel into the 2-bit tiles at word $7E00-$7FFF (16 tiles a row, 4 rows): each
// word read from video RAM and written back through the address and data ports, the port mode as
// the game left it.
void n4371_DrawImage(CPU& cpu);

}  // namespace KMRD::titles
