// Whole 8-pixel rows of 2- and 4-bpp tiles as vectors: the pixel values in byte lanes and their
// colours by byte shuffles. NEON intrinsics; SIMDe maps them to SSSE3 on the build machine (files
// that include this build with -mssse3 there) and to NEON itself on the console.
#pragma once

#include <simde/arm/neon.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace KMRD::tilerow {

// Byte b of a 2-bpp row as four lanes of a 32-bit word, its top pixel in the lowest lane (or, in
// the mirror table, its bottom pixel).
inline constexpr std::array<uint32_t, 256> makeSpread2(bool mirror) {
    std::array<uint32_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t lane = 0; lane < 4; ++lane)
            table[b] |= ((b >> (mirror ? 2 * lane : 6 - 2 * lane)) & 3) << (8 * lane);
    return table;
}
inline constexpr std::array<uint32_t, 256> kSpread2 = makeSpread2(false);
inline constexpr std::array<uint32_t, 256> kSpread2Mirror = makeSpread2(true);
// Lanes 0-7 reversed, 8-15 cleared.
inline constexpr std::array<uint8_t, 16> kMirror8 = {7, 6, 5, 4, 3, 2, 1, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

using Bytes = simde_uint8x16_t;
using Entries = simde_uint16x8_t;

// Table lookup for index lanes below 16 or with the top bit set (0): a plain byte shuffle on x86,
// without the range fix-up SIMDe adds for larger indices.
inline Bytes shuffle(Bytes table, Bytes index) {
#if defined(SIMDE_X86_SSSE3_NATIVE)
    return simde_uint8x16_from_m128i(_mm_shuffle_epi8(simde_uint8x16_to_m128i(table), simde_uint8x16_to_m128i(index)));
#else
    return simde_vqtbl1q_u8(table, index);
#endif
}

// The pixel values of one cache row in byte lanes 0-7 (the leftmost shown pixel in lane 0), 0 above.
template <int Bpp>
inline Bytes rowValues(const uint8_t* row, bool mirror) {
    if constexpr (Bpp == 2) {
        const uint64_t lanes = mirror ? kSpread2Mirror[row[1]] | uint64_t(kSpread2Mirror[row[0]]) << 32
                                      : kSpread2[row[0]] | uint64_t(kSpread2[row[1]]) << 32;
        return simde_vcombine_u8(simde_vcreate_u8(lanes), simde_vdup_n_u8(0));
    } else {
        uint32_t v;
        std::memcpy(&v, row, 4);
        // Every byte twice; the first copy keeps its high nibble, the second its low nibble.
        const Bytes raw = simde_vreinterpretq_u8_u32(simde_vdupq_n_u32(v));
        const Entries x = simde_vreinterpretq_u16_u8(simde_vzip1q_u8(raw, raw));
        Bytes values = simde_vreinterpretq_u8_u16(simde_vorrq_u16(simde_vandq_u16(simde_vshrq_n_u16(x, 4), simde_vdupq_n_u16(0x000F)),
                                                                  simde_vandq_u16(x, simde_vdupq_n_u16(0x0F00))));
        if (mirror) values = shuffle(values, simde_vld1q_u8(kMirror8.data()));
        return values;
    }
}

// The 16 (4 bpp) or 4 (2 bpp) colours of a palette as two 16-byte tables indexed by pixel value:
// the colours' low bytes and their high bytes.
template <int Bpp>
struct PaletteBytes {
    Bytes low, high;
    explicit PaletteBytes(const uint16_t* colours) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(colours);
        Bytes first, second;
        if constexpr (Bpp == 2) {
            first = simde_vcombine_u8(simde_vld1_u8(bytes), simde_vdup_n_u8(0));
            second = simde_vdupq_n_u8(0);
        } else {
            first = simde_vld1q_u8(bytes);
            second = simde_vld1q_u8(bytes + 16);
        }
        low = simde_vuzp1q_u8(first, second);
        high = simde_vuzp2q_u8(first, second);
    }
    // The colours of the pixel values in lanes 0-7, as 16-bit entries.
    Entries lookup(Bytes values) const {
        return simde_vreinterpretq_u16_u8(simde_vzip1q_u8(shuffle(low, values), shuffle(high, values)));
    }
};

} // namespace KMRD::tilerow
