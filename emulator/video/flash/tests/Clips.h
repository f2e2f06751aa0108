#pragma once
// Synthetic pictures for the flash-filter tests: RGBA rows, fourth byte 255.

#include <cmath>
#include <cstdint>
#include <vector>

namespace flashtest {

struct Picture {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> bytes;

    Picture(int32_t w, int32_t h) : width(w), height(h), bytes(size_t(w) * size_t(h) * 4u, 0) {
        for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
    }
    uint8_t* data() { return bytes.data(); }
    uint8_t* at(int32_t x, int32_t y) { return bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * 4u; }
    void fill(uint8_t r, uint8_t g, uint8_t b) { fillRect(0, 0, width, height, r, g, b); }
    void fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t r, uint8_t g, uint8_t b) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                uint8_t* p = at(x, y);
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
    }
};

// Full-screen black/white alternation: black for frames 0-3, white for 4-7, and so on.
inline Picture blackWhite(int32_t width, int32_t height, int32_t frame, int32_t period = 4) {
    Picture p(width, height);
    const uint8_t v = (frame / period) % 2 ? 255 : 0;
    p.fill(v, v, v);
    return p;
}

// A moving diagonal pattern with a flashing red patch over its upper two thirds.
inline Picture flashingRedPatch(int32_t width, int32_t height, int32_t frame) {
    Picture p(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* px = p.at(x, y);
            const int32_t phase = (x + 2 * y + 3 * frame) & 63;
            px[0] = uint8_t(phase * 3);
            px[1] = uint8_t(((x ^ y) + frame * 5) & 0xFF);
            px[2] = uint8_t(200 - phase * 2);
        }
    if ((frame / 3) % 2 == 0) p.fillRect(width / 8, 0, width - width / 8, height * 2 / 3, 250, 10, 20);
    return p;
}

inline double luminance(const uint8_t* p) {
    return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
}

// Mean absolute per-pixel luminance change between two pictures of the same size.
inline double meanLuminanceChange(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double total = 0.0;
    for (size_t i = 0; i < a.size(); i += 4) total += std::fabs(luminance(&a[i]) - luminance(&b[i]));
    return total / double(a.size() / 4);
}

} // namespace flashtest
