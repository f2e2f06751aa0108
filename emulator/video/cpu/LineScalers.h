#pragma once
// The ten line scalers of the CPU renderer: a vertical blend of two picture lines, a per-pixel scanline
// shade and a horizontal resampling to 877 (correct aspect) or 768 (pixel perfect) pixels. Source pixels
// are bytes red, green, blue, alpha; output pixels blue, green, red and the second line's alpha.

#include <cstdint>

using LineScaler = void (*)(uint32_t* out, const uint32_t* first, const uint32_t* second, int16_t w, int16_t A,
                            int16_t C);

void Upsample_256_CorrectAspect_HNearest(uint32_t*, const uint32_t*, const uint32_t*, int16_t, int16_t, int16_t);
void Upsample_256_CorrectAspect_HLinear(uint32_t*, const uint32_t*, const uint32_t*, int16_t, int16_t, int16_t);
void Upsample_256_CorrectAspect_HAntiAliasedNearest(uint32_t*, const uint32_t*, const uint32_t*, int16_t, int16_t,
                                                    int16_t);
void Upsample_256_PixelPerfect_HNearest(uint32_t*, const uint32_t*, const uint32_t*, int16_t, int16_t, int16_t);
void Upsample_256_PixelPerfect_HLinear(uint32_t*, const uint32_t*, const uint32_t*, int16_t, int16_t, int16_t);
void Upsample_512_CorrectAspect_HNearest(uint32_t*, const uint32_t*, const uint32_t*, int16_t, int16_t, int16_t);
void Upsample_512_CorrectAspect_HLinear(uint32_t*, const uint32_t*, const uint32_t*, int16_t, int16_t, int16_t);
void Upsample_512_CorrectAspect_HAntiAliasedNearest(uint32_t*, const uint32_t*, const uint32_t*, int16_t, int16_t,
                                                    int16_t);
void Upsample_512_PixelPerfect_HNearest(uint32_t*, const uint32_t*, const uint32_t*, int16_t, int16_t, int16_t);
void Upsample_512_PixelPerfect_HLinear(uint32_t*, const uint32_t*, const uint32_t*, int16_t, int16_t, int16_t);

namespace linescalers {

enum class Horizontal { Nearest, Linear, AntiAliasedNearest };

constexpr int32_t kCorrectAspectWidth = 877;
constexpr int32_t kPixelPerfectWidth = 768;

// One output column: left source index, right index (left + 1, kept inside the line) and weight in 1/128.
struct Column {
    uint16_t left, right;
    uint8_t weight;
};

// The column rule for output column x of S -> W.
Column columnRule(int32_t S, int32_t W, Horizontal mode, int32_t x);

// The plain definition every scaler must equal, byte for byte.
void upsampleReference(uint32_t* out, const uint32_t* first, const uint32_t* second, int32_t S, int32_t W,
                       Horizontal mode, int32_t w, int32_t A, int32_t C);

struct Scaler {
    const char* name;
    LineScaler function;
    int32_t S, W;
    Horizontal mode;
};
extern const Scaler kScalers[10];

} // namespace linescalers
