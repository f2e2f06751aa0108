// 16 pixels a step: the pixels are split into their low and high bytes, the channels taken out of
// those with byte shifts and masks, looked up in one 32-byte brightness row and stored interleaved
// with alpha. SIMDe maps the NEON intrinsics to SSSE3 on the build machine and to NEON itself on the
// console.
#include "emulator/ppu/ArgbConversion.h"

#include <simde/arm/neon.h>

namespace KMRD {

namespace {

constexpr std::array<std::array<uint8_t, 32>, 16> makeTable() {
    std::array<std::array<uint8_t, 32>, 16> t{};
    for (int b = 0; b < 16; ++b)
        for (int c = 0; c < 32; ++c) t[b][c] = static_cast<uint8_t>((c * b * 255 * 2 + 465) / (2 * 465));
    return t;
}

inline uint32_t pixelOf(const std::array<uint8_t, 32>& row, uint16_t p) {
    return 0xFF000000u | uint32_t(row[(p >> 10) & 31]) << 16 | uint32_t(row[(p >> 5) & 31]) << 8 | row[p & 31];
}

} // namespace

constinit const std::array<std::array<uint8_t, 32>, 16> g_brightnessTable = makeTable();

void ConvertLineToArgbScalar(uint32_t* out, const uint16_t* source, int sourceStride, int width, int lines,
                             int brightness, bool doubled) {
    const auto& row = g_brightnessTable[brightness & 15];
    for (int line = 0; line < lines; ++line) {
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = pixelOf(row, source[x]);
            if (doubled) out[2 * x] = out[2 * x + 1] = pixel;
            else out[x] = pixel;
        }
        source += sourceStride;
        out += doubled ? 2 * width : width;
    }
}

void ConvertLineToArgb(uint32_t* out, const uint16_t* source, int sourceStride, int width, int lines,
                       int brightness, bool doubled) {
    const auto& row = g_brightnessTable[brightness & 15];
    // Two 16-entry halves: a single-register lookup answers 0 for an index out of its range, so
    // the halves are looked up apart and combined.
    const simde_uint8x16_t tableLow = simde_vld1q_u8(row.data());
    const simde_uint8x16_t tableHigh = simde_vld1q_u8(row.data() + 16);
    const simde_uint8x16_t sixteen = simde_vdupq_n_u8(16);
    const simde_uint8x16_t mask = simde_vdupq_n_u8(0x1F);
    const simde_uint8x16_t alpha = simde_vdupq_n_u8(0xFF);
    for (int line = 0; line < lines; ++line) {
        for (int x = 0; x < width; x += 16) {
            // The low and high bytes of 16 pixels: red in the low byte, green across both, blue
            // in the high byte (above the marker bit).
            const simde_uint8x16_t lo = simde_vreinterpretq_u8_u16(simde_vld1q_u16(source + x));
            const simde_uint8x16_t hi = simde_vreinterpretq_u8_u16(simde_vld1q_u16(source + x + 8));
            const simde_uint8x16_t low = simde_vuzp1q_u8(lo, hi), high = simde_vuzp2q_u8(lo, hi);
            const auto lookup = [&](simde_uint8x16_t index) {
                return simde_vorrq_u8(simde_vqtbl1q_u8(tableLow, index),
                                      simde_vqtbl1q_u8(tableHigh, simde_vsubq_u8(index, sixteen)));
            };
            const simde_uint8x16_t r = lookup(simde_vandq_u8(low, mask));
            const simde_uint8x16_t g = lookup(simde_vorrq_u8(simde_vshrq_n_u8(low, 5), simde_vandq_u8(simde_vshlq_n_u8(high, 3), simde_vdupq_n_u8(0x18))));
            const simde_uint8x16_t b = lookup(simde_vandq_u8(simde_vshrq_n_u8(high, 2), mask));
            // Interleave with byte and halfword zips: R G B A per pixel, pixels in order.
            const simde_uint16x8_t rgLow = simde_vreinterpretq_u16_u8(simde_vzip1q_u8(r, g));
            const simde_uint16x8_t rgHigh = simde_vreinterpretq_u16_u8(simde_vzip2q_u8(r, g));
            const simde_uint16x8_t baLow = simde_vreinterpretq_u16_u8(simde_vzip1q_u8(b, alpha));
            const simde_uint16x8_t baHigh = simde_vreinterpretq_u16_u8(simde_vzip2q_u8(b, alpha));
            simde_uint32x4_t quads[4] = {
                simde_vreinterpretq_u32_u16(simde_vzip1q_u16(rgLow, baLow)),
                simde_vreinterpretq_u32_u16(simde_vzip2q_u16(rgLow, baLow)),
                simde_vreinterpretq_u32_u16(simde_vzip1q_u16(rgHigh, baHigh)),
                simde_vreinterpretq_u32_u16(simde_vzip2q_u16(rgHigh, baHigh)),
            };
            if (!doubled) {
#pragma GCC unroll 4
                for (int q = 0; q < 4; ++q) simde_vst1q_u32(out + x + 4 * q, quads[q]);
            } else {
#pragma GCC unroll 4
                for (int q = 0; q < 4; ++q) {
                    simde_vst1q_u32(out + 2 * x + 8 * q, simde_vzip1q_u32(quads[q], quads[q]));
                    simde_vst1q_u32(out + 2 * x + 8 * q + 4, simde_vzip2q_u32(quads[q], quads[q]));
                }
            }
        }
        source += sourceStride;
        out += doubled ? 2 * width : width;
    }
}

} // namespace KMRD
