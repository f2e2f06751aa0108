#pragma once
// The pixel loops of the flash filter. Each has a vectorised form and a scalar reference written
// straight from the definition; the two give identical results (tests/TarzicPathTest.cpp).

#include <cstdint>

#include "emulator/video/flash/Tarzic.h"

namespace zund::tarzic {

// Per-channel sums and sums of squares of red, green and blue over count RGBA pixels.
void spanSums(const uint8_t* pixels, int32_t count, uint32_t sum[3], uint32_t sumSq[3], PixelPath path);

// Red reduction 2 with factor k (0 or 137): t = max(((red x k) >> 8) - max(green, blue), 0) is added to
// green and blue. Whole groups of 8 pixels only; a shorter tail is left alone.
void redReduction2(uint8_t* pixels, int32_t count, uint32_t k, PixelPath path);

// Kind-3 blend of one run of pixels with the previous picture: each colour byte becomes
// (f x current + (128 - f) x previous) >> 7, the fourth byte 0. factors holds one f per pixel (0..128).
void blendWithPrevious(uint8_t* pixels, const uint8_t* previous, const int32_t* factors, int32_t count,
                       PixelPath path);

// Kind-2 gain: each of the four bytes becomes min((byte x factor) >> 8, 255); one factor per pixel.
void scaleByFactors(uint8_t* pixels, const uint32_t* factors, int32_t count, PixelPath path);

// Kind-1 offsets: offsets holds four signed values per pixel, each added with saturation to 0..255.
void addOffsets(uint8_t* pixels, const int32_t* offsets, int32_t count, PixelPath path);

} // namespace zund::tarzic
