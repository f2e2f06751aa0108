#pragma once
// A coprocessor screen decoded from the cartridge RAM, written from the tile format alone (tile t
// of 8 x b bytes from the screen start, planes in pairs 16 bytes apart, bit 7 leftmost), so that
// the tests check the plotting against a decoder that shares nothing with it.

#include <cstdint>

namespace KMRD::test {

struct RzpScreen {
    uint32_t depth = 0;   // $303A bits 0-1
    uint32_t height = 0;  // index 0-3; 3 is the object layout
    uint32_t base = 0;    // $3038: the screen starts at base x 1024

    uint32_t bitsPerPixel() const { return depth == 0 ? 2 : depth == 1 ? 4 : 8; }
    uint32_t rows() const { return height == 0 ? 128 : height == 1 ? 160 : height == 2 ? 192 : 256; }
    uint32_t bytes() const { return 256 * rows() * bitsPerPixel() / 8; }

    uint32_t tile(uint32_t x, uint32_t y) const {
        if (height == 3) return (y >> 7) * 512 + (x >> 7) * 256 + ((y >> 3) & 15) * 16 + ((x >> 3) & 15);
        return (x >> 3) * (rows() / 8) + (y >> 3);
    }
    // RAM offset of plane p's byte for pixel (x, y), wrapped into the 128 KiB.
    uint32_t byteOf(uint32_t x, uint32_t y, uint32_t p) const {
        const uint32_t at = base * 1024 + tile(x, y) * 8 * bitsPerPixel() + (p / 2) * 16 + (p & 1) + 2 * (y & 7);
        return at % (128u << 10);
    }
    // Every plane the tile holds, plane p in bit p.
    uint32_t pixel(const uint8_t* ram, uint32_t x, uint32_t y) const {
        uint32_t value = 0;
        for (uint32_t p = 0; p < bitsPerPixel(); ++p) value |= (ram[byteOf(x, y, p)] >> (7 - (x & 7)) & 1u) << p;
        return value;
    }
};

}  // namespace KMRD::test
