#pragma once
// Eight pixels of four bytes as four planes and back, in NEON (SIMDe on other machines).
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/arm/neon.h>

#include <cstdint>

namespace neonpixels {

#if defined(__ARM_NEON)
inline uint8x8x4_t load8(const uint8_t* p) { return vld4_u8(p); }
inline void store8(uint8_t* p, const uint8x8x4_t& v) { vst4_u8(p, v); }
#else
// SIMDe carries out the structure loads and stores byte by byte; the same (de)interleave as table
// lookups and zips becomes a few byte shuffles and unpacks.
inline uint8x8x4_t load8(const uint8_t* p) {
    static const uint8_t kPlanar[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    const uint8x16_t index = vld1q_u8(kPlanar);
    const uint32x4_t x = vreinterpretq_u32_u8(vqtbl1q_u8(vld1q_u8(p), index));
    const uint32x4_t y = vreinterpretq_u32_u8(vqtbl1q_u8(vld1q_u8(p + 16), index));
    const uint8x16_t low = vreinterpretq_u8_u32(vzip1q_u32(x, y)), high = vreinterpretq_u8_u32(vzip2q_u32(x, y));
    return {{vget_low_u8(low), vget_high_u8(low), vget_low_u8(high), vget_high_u8(high)}};
}
inline void store8(uint8_t* p, const uint8x8x4_t& v) {
    const uint16x8_t first = vreinterpretq_u16_u8(vzip1q_u8(vcombine_u8(v.val[0], v.val[0]), vcombine_u8(v.val[1], v.val[1])));
    const uint16x8_t second = vreinterpretq_u16_u8(vzip1q_u8(vcombine_u8(v.val[2], v.val[2]), vcombine_u8(v.val[3], v.val[3])));
    vst1q_u8(p, vreinterpretq_u8_u16(vzip1q_u16(first, second)));
    vst1q_u8(p + 16, vreinterpretq_u8_u16(vzip2q_u16(first, second)));
}
#endif

} // namespace neonpixels
