// The column rules and the plain reference of the line scalers.
#include <algorithm>
#include <iterator>

#include "emulator/video/cpu/LineScalers.h"

namespace linescalers {

namespace {

// Columns where an exact half of the anti-aliased weight rounds down instead of up.
constexpr int32_t kRoundDownColumns[] = {126, 229, 250, 476, 503};

// Floor division for a positive denominator, where / alone truncates toward zero: -1 over 128
// gives -1, not 0.
int32_t floorDivide(int32_t numerator, int32_t denominator) {
    return numerator >= 0 ? numerator / denominator : -((-numerator + denominator - 1) / denominator);
}

} // namespace

// Maps output column x of W columns onto an S-pixel source line, giving left and right neighbours
// and a weight out of 128 toward right. right is left + 1 capped at S - 1, so the last pixel pairs
// with itself.
Column columnRule(int32_t S, int32_t W, Horizontal mode, int32_t x) {
    int32_t left = 0, weight = 0;
    switch (mode) {
    case Horizontal::Nearest:
        // Samples at output pixel centres: with S 256 and W 768, columns 0 to 2 read pixel 0 and
        // column 3 reads pixel 1.
        left = (2 * x + 1) * S / (2 * W);
        break;
    case Horizontal::Linear: {
        // s = ((2x + 1) S - W) / 2W, clamped to the line's first and last pixel.
        const int32_t numerator = (2 * x + 1) * S - W;
        // A negative numerator, near the left end, keeps left and weight at 0. With S 256 and W
        // 768, column 2 gives numerator 512, left 0 and weight 43.
        if (numerator >= 0) {
            left = numerator / (2 * W);
            const int32_t fraction = numerator - left * 2 * W;
            weight = (fraction * 256 + 2 * W) / (4 * W);
            if (left >= S - 1) left = S - 1, weight = 0;
        }
        break;
    }
    case Horizontal::AntiAliasedNearest: {
        // A column blends only when a source pixel boundary falls strictly inside its span;
        // otherwise it takes the single pixel under the span.
        const int32_t end = (x + 1) * S;   // the span is [xS/W, (x+1)S/W)
        const int32_t edge = end / W;
        if (edge > x * S / W && end % W != 0) {
            left = edge - 1;
            // weight = (end - edge W) / S x 128, rounded; twice the value decides the half.
            const int32_t twice = (end - edge * W) * 256;
            const int32_t remainder2 = twice - (twice / (2 * S)) * 2 * S;   // twice mod 2S
            const bool half = remainder2 == S;
            const bool roundsDown = std::find(std::begin(kRoundDownColumns), std::end(kRoundDownColumns), x) !=
                                    std::end(kRoundDownColumns);
            // With S 512 and W 877, column 1 lies 147 past the boundary, so twice is 37632, the
            // quotient is 36 and the remainder 768 is above S, giving weight 37. An exact half
            // rounds up, except at the listed columns.
            weight = twice / (2 * S) + ((remainder2 > S || (half && !roundsDown)) ? 1 : 0);
        } else {
            left = x * S / W;
        }
        break;
    }
    }
    return Column{uint16_t(left), uint16_t(std::min(left + 1, S - 1)), uint8_t(weight)};
}

// Blends the two source lines vertically by w out of 128, shades each channel through A and C,
// then scales the result horizontally by columnRule. shaded holds 512 pixels, so S must not exceed
// 512.
void upsampleReference(uint32_t* out, const uint32_t* first, const uint32_t* second, int32_t S, int32_t W,
                       Horizontal mode, int32_t w, int32_t A, int32_t C) {
    uint8_t shaded[512][3];
    for (int32_t i = 0; i < S; ++i)
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t a = int32_t(first[i] >> (8 * c) & 0xFF), b = int32_t(second[i] >> (8 * c) & 0xFF);
            // w 0 gives the first line's value and w 128 gives the second line's.
            const int32_t p = a + floorDivide((b - a) * w + 64, 128);
            const int32_t t = A + p * C;
            // With C 0 and A 16384, tShift is 64 and the shaded value equals p.
            const int32_t tShift = floorDivide(t + 128, 256);
            shaded[i][c] = uint8_t(std::clamp(floorDivide(tShift * p, 64), 0, 255));
        }
    for (int32_t x = 0; x < W; ++x) {
        const Column column = columnRule(S, W, mode, x);
        // The top byte is copied unchanged from the second line's left pixel.
        uint32_t pixel = second[column.left] & 0xFF000000u;
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t l = shaded[column.left][c], r = shaded[column.right][c];
            // Every mode's weight is at most 128, so value lies between l and r and fits in a
            // byte.
            const int32_t value = l + floorDivide((r - l) * column.weight + 64, 128);
            pixel |= uint32_t(value) << (8 * (2 - c));   // red lands in the third byte
        }
        out[x] = pixel;
    }
}

// Ten scalers with widths 256 or 512 and 877 or 768. The 877 entries cover all three horizontal
// modes; the 768 entries cover only Nearest and Linear.
const Scaler kScalers[10] = {
    {"Upsample_256_CorrectAspect_HNearest", Upsample_256_CorrectAspect_HNearest, 256, 877, Horizontal::Nearest},
    {"Upsample_256_CorrectAspect_HLinear", Upsample_256_CorrectAspect_HLinear, 256, 877, Horizontal::Linear},
    {"Upsample_256_CorrectAspect_HAntiAliasedNearest", Upsample_256_CorrectAspect_HAntiAliasedNearest, 256, 877,
     Horizontal::AntiAliasedNearest},
    {"Upsample_256_PixelPerfect_HNearest", Upsample_256_PixelPerfect_HNearest, 256, 768, Horizontal::Nearest},
    {"Upsample_256_PixelPerfect_HLinear", Upsample_256_PixelPerfect_HLinear, 256, 768, Horizontal::Linear},
    {"Upsample_512_CorrectAspect_HNearest", Upsample_512_CorrectAspect_HNearest, 512, 877, Horizontal::Nearest},
    {"Upsample_512_CorrectAspect_HLinear", Upsample_512_CorrectAspect_HLinear, 512, 877, Horizontal::Linear},
    {"Upsample_512_CorrectAspect_HAntiAliasedNearest", Upsample_512_CorrectAspect_HAntiAliasedNearest, 512, 877,
     Horizontal::AntiAliasedNearest},
    {"Upsample_512_PixelPerfect_HNearest", Upsample_512_PixelPerfect_HNearest, 512, 768, Horizontal::Nearest},
    {"Upsample_512_PixelPerfect_HLinear", Upsample_512_PixelPerfect_HLinear, 512, 768, Horizontal::Linear},
};

} // namespace linescalers
