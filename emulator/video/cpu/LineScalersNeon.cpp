// The line scalers in NEON (SIMDe on other machines), eight pixels a step. They must equal
// linescalers::upsampleReference byte for byte.
#include <array>

#include "emulator/video/cpu/LineScalers.h"
#include "emulator/video/cpu/NeonPixels.h"

namespace {

using linescalers::Column;
using linescalers::Horizontal;

// Shaded channels of one line, planar, with room for the sixteen-pixel window read past the end.
struct ShadedLine {
    // Each plane takes up to 512 shaded bytes, one per source pixel, plus 16 that upsample zeroes,
    // so a 16-byte window loaded at any index below S stays inside the array.
    alignas(16) uint8_t red[512 + 16];
    alignas(16) uint8_t green[512 + 16];
    alignas(16) uint8_t blue[512 + 16];
    alignas(16) uint8_t alpha[512 + 16];
};

// Per group of eight output columns: the window start and, per column, left and right offsets into the
// sixteen-pixel window and the weight. The last group of 877 starts three columns early to end at 876.
template <int32_t W>
struct ColumnTable {
    // Groups of eight output columns, rounded up: 877 gives 110 groups (880 columns, the last one
    // short), and 768 gives exactly 96.
    static constexpr int32_t kGroups = (W + 7) / 8;
    uint16_t start[kGroups];
    uint16_t base[kGroups];
    alignas(16) uint8_t left[kGroups][8];
    alignas(16) uint8_t right[kGroups][8];
    alignas(16) uint8_t weight[kGroups][8];
};

// The table is built from columnRule, so the vector code follows the reference's column rule.
// Offsets are stored relative to the first column's left index, and vqtbl1_u8 yields 0 for an
// offset of 16 or more, so each group's left and right indices must lie within 16 of that base.
template <int32_t S, int32_t W>
ColumnTable<W> makeTable(Horizontal mode) {
    ColumnTable<W> table{};
    for (int32_t g = 0; g < ColumnTable<W>::kGroups; ++g) {
        // Only the last group of 877 is short: g = 109 gives 872 + 8 > 877, so it starts at 869
        // and rewrites columns 869 to 871 with the values group 108 wrote.
        const int32_t start = g * 8 + 8 <= W ? g * 8 : W - 8;
        table.start[g] = uint16_t(start);
        const Column first = linescalers::columnRule(S, W, mode, start);
        table.base[g] = first.left;
        for (int32_t i = 0; i < 8; ++i) {
            const Column column = linescalers::columnRule(S, W, mode, start + i);
            table.left[g][i] = uint8_t(column.left - first.left);
            table.right[g][i] = uint8_t(column.right - first.left);
            table.weight[g][i] = column.weight;
        }
    }
    return table;
}


// Vertical blend and shade of eight pixels of one channel, in signed 16 bits.
inline uint8x8_t shadeChannel(uint8x8_t a, uint8x8_t b, int16x8_t w, int16x8_t A, int16x8_t C) {
    const int16x8_t a16 = vreinterpretq_s16_u16(vmovl_u8(a));
    const int16x8_t b16 = vreinterpretq_s16_u16(vmovl_u8(b));
    // p = a + ((b - a) x w + 64) >> 7, where w is the second line's share in 1/128 with rounding.
    // For example, a = 100, b = 200, w = 64 gives (6400 + 64) >> 7 = 50, so p = 150.
    const int16x8_t blend = vshrq_n_s16(vaddq_s16(vmulq_s16(vsubq_s16(b16, a16), w), vdupq_n_s16(64)), 7);
    const int16x8_t p = vaddq_s16(a16, blend);
    // The shade factor t = (A + p x C + 128) >> 8 depends on the blended value itself, and (t x p)
    // >> 6 is saturated to 0..255 by vqmovun.
    const int16x8_t t = vshrq_n_s16(vaddq_s16(vaddq_s16(A, vmulq_s16(p, C)), vdupq_n_s16(128)), 8);
    return vqmovun_s16(vshrq_n_s16(vmulq_s16(t, p), 6));
}

inline uint8x8_t interpolate(uint8x8_t left, uint8x8_t right, int16x8_t weight) {
    const int16x8_t l = vreinterpretq_s16_u16(vmovl_u8(left));
    const int16x8_t r = vreinterpretq_s16_u16(vmovl_u8(right));
    // Uses the same rounded 1/128 step between two columns: left 10, right 20, weight 64 gives
    // (640 + 64) >> 7 = 5, so the result is 15; weight 0 returns left.
    const int16x8_t step = vshrq_n_s16(vaddq_s16(vmulq_s16(vsubq_s16(r, l), weight), vdupq_n_s16(64)), 7);
    return vqmovun_s16(vaddq_s16(l, step));
}

template <int32_t S, int32_t W>
void upsample(const ColumnTable<W>& table, uint32_t* out, const uint32_t* first, const uint32_t* second, int16_t w,
              int16_t A, int16_t C) {
    ShadedLine line;
    const int16x8_t vw = vdupq_n_s16(w), vA = vdupq_n_s16(A), vC = vdupq_n_s16(C);
    const uint8_t* a = reinterpret_cast<const uint8_t*>(first);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(second);
    // The first pass splits red, green, blue and alpha bytes into planes, blending and shading the
    // three colours and copying alpha from the second line unblended. S is 256 or 512, so the loop
    // covers whole groups of eight.
    for (int32_t i = 0; i < S; i += 8) {
        const uint8x8x4_t pa = neonpixels::load8(a + i * 4), pb = neonpixels::load8(b + i * 4);
        vst1_u8(line.red + i, shadeChannel(pa.val[0], pb.val[0], vw, vA, vC));
        vst1_u8(line.green + i, shadeChannel(pa.val[1], pb.val[1], vw, vA, vC));
        vst1_u8(line.blue + i, shadeChannel(pa.val[2], pb.val[2], vw, vA, vC));
        vst1_u8(line.alpha + i, pb.val[3]);
    }
    // Zeroes the padding so that a window reaching past S reads defined bytes.
    for (int32_t i = S; i < S + 16; ++i) line.red[i] = line.green[i] = line.blue[i] = line.alpha[i] = 0;
    for (int32_t g = 0; g < ColumnTable<W>::kGroups; ++g) {
        const int32_t base = table.base[g];
        const uint8x8_t left = vld1_u8(table.left[g]), right = vld1_u8(table.right[g]);
        const int16x8_t weight = vreinterpretq_s16_u16(vmovl_u8(vld1_u8(table.weight[g])));
        uint8x8x4_t pixels;
        // The planes are listed in blue, green, red order, so store8 interleaves the output as
        // blue, green, red, alpha.
        const uint8_t* planes[3] = {line.blue + base, line.green + base, line.red + base};
        for (int32_t c = 0; c < 3; ++c) {
            const uint8x16_t window = vld1q_u8(planes[c]);
            pixels.val[c] = interpolate(vqtbl1_u8(window, left), vqtbl1_u8(window, right), weight);
        }
        // Alpha takes the left column's value and is never interpolated.
        pixels.val[3] = vqtbl1_u8(vld1q_u8(line.alpha + base), left);
        // Writes eight output pixels at the group's start column; for the last 877 group this
        // overlaps the previous group's output.
        neonpixels::store8(reinterpret_cast<uint8_t*>(out + table.start[g]), pixels);
    }
}

template <int32_t S, int32_t W, Horizontal mode>
void scaler(uint32_t* out, const uint32_t* first, const uint32_t* second, int16_t w, int16_t A, int16_t C) {
    // A function-local static, so the table for each S, W and mode is built on the first call and
    // reused afterwards.
    static const ColumnTable<W> table = makeTable<S, W>(mode);
    upsample<S, W>(table, out, first, second, w, A, C);
}

constexpr int32_t kAspect = linescalers::kCorrectAspectWidth;
constexpr int32_t kPerfect = linescalers::kPixelPerfectWidth;

} // namespace

// Each exported scaler fixes the source width, output width and horizontal mode as template
// arguments and passes the line arguments through.
void Upsample_256_CorrectAspect_HNearest(uint32_t* o, const uint32_t* f, const uint32_t* s, int16_t w, int16_t A,
                                         int16_t C) {
    scaler<256, kAspect, Horizontal::Nearest>(o, f, s, w, A, C);
}
void Upsample_256_CorrectAspect_HLinear(uint32_t* o, const uint32_t* f, const uint32_t* s, int16_t w, int16_t A,
                                        int16_t C) {
    scaler<256, kAspect, Horizontal::Linear>(o, f, s, w, A, C);
}
void Upsample_256_CorrectAspect_HAntiAliasedNearest(uint32_t* o, const uint32_t* f, const uint32_t* s, int16_t w,
                                                    int16_t A, int16_t C) {
    scaler<256, kAspect, Horizontal::AntiAliasedNearest>(o, f, s, w, A, C);
}
void Upsample_256_PixelPerfect_HNearest(uint32_t* o, const uint32_t* f, const uint32_t* s, int16_t w, int16_t A,
                                        int16_t C) {
    scaler<256, kPerfect, Horizontal::Nearest>(o, f, s, w, A, C);
}
void Upsample_256_PixelPerfect_HLinear(uint32_t* o, const uint32_t* f, const uint32_t* s, int16_t w, int16_t A,
                                       int16_t C) {
    scaler<256, kPerfect, Horizontal::Linear>(o, f, s, w, A, C);
}
void Upsample_512_CorrectAspect_HNearest(uint32_t* o, const uint32_t* f, const uint32_t* s, int16_t w, int16_t A,
                                         int16_t C) {
    scaler<512, kAspect, Horizontal::Nearest>(o, f, s, w, A, C);
}
void Upsample_512_CorrectAspect_HLinear(uint32_t* o, const uint32_t* f, const uint32_t* s, int16_t w, int16_t A,
                                        int16_t C) {
    scaler<512, kAspect, Horizontal::Linear>(o, f, s, w, A, C);
}
void Upsample_512_CorrectAspect_HAntiAliasedNearest(uint32_t* o, const uint32_t* f, const uint32_t* s, int16_t w,
                                                    int16_t A, int16_t C) {
    scaler<512, kAspect, Horizontal::AntiAliasedNearest>(o, f, s, w, A, C);
}
void Upsample_512_PixelPerfect_HNearest(uint32_t* o, const uint32_t* f, const uint32_t* s, int16_t w, int16_t A,
                                        int16_t C) {
    scaler<512, kPerfect, Horizontal::Nearest>(o, f, s, w, A, C);
}
void Upsample_512_PixelPerfect_HLinear(uint32_t* o, const uint32_t* f, const uint32_t* s, int16_t w, int16_t A,
                                       int16_t C) {
    scaler<512, kPerfect, Horizontal::Linear>(o, f, s, w, A, C);
}
