// 16 pixels a step: red and green indices are built in the byte pairs of the pixels' own 16-bit
// lanes, blue from the pixels' high bytes, each looked up in the 32-byte brightness row and stored
// interleaved with alpha. SIMDe maps the NEON intrinsics to SSSE3 on the build machine and to NEON
// itself on the console.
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

using Bytes = simde_uint8x16_t;
using Entries = simde_uint16x8_t;

// Lookup of byte indices 0-31 in one 32-byte brightness row.
struct BrightnessLookup {
#if defined(SIMDE_X86_SSSE3_NATIVE)
    // Two 16-entry byte shuffles. A shuffle reads bits 0-3 of an index and answers 0 when bit 7
    // is set: adding 0x70 carries bit 4 into bit 7, so the low half answers indices 0-15 and,
    // with bit 7 flipped, the high half 16-31 (SIMDe's general lookup adds a range fix instead).
    Bytes low, high;
    explicit BrightnessLookup(const uint8_t* row) : low(simde_vld1q_u8(row)), high(simde_vld1q_u8(row + 16)) {}
    static Bytes shuffle(Bytes table, Bytes index) {
        return simde_uint8x16_from_m128i(_mm_shuffle_epi8(simde_uint8x16_to_m128i(table), simde_uint8x16_to_m128i(index)));
    }
    Bytes operator()(Bytes index) const {
        const Bytes biased = simde_vaddq_u8(index, simde_vdupq_n_u8(0x70));
        return simde_vorrq_u8(shuffle(low, biased), shuffle(high, simde_veorq_u8(biased, simde_vdupq_n_u8(0x80))));
    }
#else
    // NEON: one two-register table lookup.
    simde_uint8x16x2_t table;
    explicit BrightnessLookup(const uint8_t* row) : table(simde_vld1q_u8_x2(row)) {}
    Bytes operator()(Bytes index) const { return simde_vqtbl2q_u8(table, index); }
#endif
};

// Pixels 0 0 1 1 (half 0) or 2 2 3 3 (half 1) of four: on x86 a one-register dword shuffle (the
// zip form costs a register copy besides).
template <int Half>
inline simde_uint32x4_t pairTwice(simde_uint32x4_t q) {
#if defined(SIMDE_X86_SSE2_NATIVE)
    return simde_uint32x4_from_m128i(_mm_shuffle_epi32(simde_uint32x4_to_m128i(q), Half == 0 ? 0x50 : 0xFA));
#else
    return Half == 0 ? simde_vzip1q_u32(q, q) : simde_vzip2q_u32(q, q);
#endif
}

template <bool Doubled>
void convertLines(uint32_t* out, const uint16_t* source, int sourceStride, int width, int lines, int brightness) {
    const BrightnessLookup lookup(g_brightnessTable[brightness & 15].data());
    const Entries redMask = simde_vdupq_n_u16(0x001F), greenMask = simde_vdupq_n_u16(0x1F00);
    const Bytes blueMask = simde_vdupq_n_u8(0x1F);
    const Bytes alpha = simde_vdupq_n_u8(0xFF);
    // Red index in the low byte of a pixel's lane, green index in its high byte: one lookup gives
    // the pixel's R G byte pair in memory order.
    const auto redGreen = [&](Entries p) {
        const Entries index = simde_vorrq_u16(simde_vandq_u16(p, redMask), simde_vandq_u16(simde_vshlq_n_u16(p, 3), greenMask));
        return simde_vreinterpretq_u16_u8(lookup(simde_vreinterpretq_u8_u16(index)));
    };
    for (int line = 0; line < lines; ++line) {
        for (int x = 0; x < width; x += 16) {
            const Entries p0 = simde_vld1q_u16(source + x), p1 = simde_vld1q_u16(source + x + 8);
            const Entries rg0 = redGreen(p0), rg1 = redGreen(p1);
            // Blue from the 16 high bytes (0bbbbbgg, the marker above): a 16-bit shift whose spill
            // across bytes the mask drops.
            const Bytes high = simde_vuzp2q_u8(simde_vreinterpretq_u8_u16(p0), simde_vreinterpretq_u8_u16(p1));
            const Bytes blue = lookup(simde_vandq_u8(simde_vreinterpretq_u8_u16(simde_vshrq_n_u16(simde_vreinterpretq_u16_u8(high), 2)), blueMask));
            const Entries ba0 = simde_vreinterpretq_u16_u8(simde_vzip1q_u8(blue, alpha));
            const Entries ba1 = simde_vreinterpretq_u16_u8(simde_vzip2q_u8(blue, alpha));
            simde_uint32x4_t quads[4] = {
                simde_vreinterpretq_u32_u16(simde_vzip1q_u16(rg0, ba0)),
                simde_vreinterpretq_u32_u16(simde_vzip2q_u16(rg0, ba0)),
                simde_vreinterpretq_u32_u16(simde_vzip1q_u16(rg1, ba1)),
                simde_vreinterpretq_u32_u16(simde_vzip2q_u16(rg1, ba1)),
            };
            if constexpr (!Doubled) {
#pragma GCC unroll 4
                for (int q = 0; q < 4; ++q) simde_vst1q_u32(out + x + 4 * q, quads[q]);
            } else {
#pragma GCC unroll 4
                for (int q = 0; q < 4; ++q) {
                    simde_vst1q_u32(out + 2 * x + 8 * q, pairTwice<0>(quads[q]));
                    simde_vst1q_u32(out + 2 * x + 8 * q + 4, pairTwice<1>(quads[q]));
                }
            }
        }
        source += sourceStride;
        out += Doubled ? 2 * width : width;
    }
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
    if (doubled) convertLines<true>(out, source, sourceStride, width, lines, brightness);
    else convertLines<false>(out, source, sourceStride, width, lines, brightness);
}

} // namespace KMRD
