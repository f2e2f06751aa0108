// Spreading tables of the tile caches: a nibble of a bit-plane byte (bit 3 = leftmost of its four
// pixels) spread to where those pixels' plane bit sits in each cache's packed row.
#pragma once

#include <array>
#include <cstdint>

namespace KMRD::vram {

// 2 bpp: plane 0 to bits 6, 4, 2, 0; plane 1 to bits 7, 5, 3, 1.
inline constexpr std::array<std::array<uint8_t, 16>, 2> kSpread2bpp = [] {
    std::array<std::array<uint8_t, 16>, 2> t{};
    for (int plane = 0; plane < 2; ++plane)
        for (int n = 0; n < 16; ++n) {
            int v = 0;
            for (int i = 0; i < 4; ++i)
                if (n & (8 >> i)) v |= 1 << (6 - 2 * i + plane);
            t[plane][n] = static_cast<uint8_t>(v);
        }
    return t;
}();

// 4 bpp, a little-endian u16 of two bytes: bit 3 -> 0x0010, 2 -> 0x0001, 1 -> 0x1000, 0 -> 0x0100,
// shifted left by the plane.
inline constexpr std::array<std::array<uint16_t, 16>, 4> kSpread4bpp = [] {
    constexpr uint16_t bits[4] = {0x0010, 0x0001, 0x1000, 0x0100};
    std::array<std::array<uint16_t, 16>, 4> t{};
    for (int plane = 0; plane < 4; ++plane)
        for (int n = 0; n < 16; ++n) {
            int v = 0;
            for (int i = 0; i < 4; ++i)
                if (n & (8 >> i)) v |= bits[i];
            t[plane][n] = static_cast<uint16_t>(v << plane);
        }
    return t;
}();

// 8 bpp, a little-endian u32 of four bytes: one byte per pixel, bit = plane.
inline constexpr std::array<std::array<uint32_t, 16>, 8> kSpread8bpp = [] {
    std::array<std::array<uint32_t, 16>, 8> t{};
    for (int plane = 0; plane < 8; ++plane)
        for (int n = 0; n < 16; ++n) {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                if (n & (8 >> i)) v |= 1u << (8 * i);
            t[plane][n] = v << plane;
        }
    return t;
}();

} // namespace KMRD::vram
