// Picture checks of console programs: export a frame, hash its bytes, keep a PNG of it and read
// one back (a screenshot the emulator program wrote).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KMRD {
struct System;
}

namespace KMRD::test {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // bytes R, G, B, A

    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// The newest complete frame exported at scale 1 or 2 (the lines that frame latched).
Picture exportPicture(System& sys, int scale);

// 64-bit FNV-1a over the picture's bytes in memory order.
uint64_t pictureHash(const Picture& picture);

// Writes `<name>.png` into `folder` and returns its path ("" when writing failed).
std::string writePicturePngIn(const Picture& picture, const std::string& folder, const std::string& name);

#ifdef KMRD_PICTURE_DIR
// Into the picture folder of the test program, which passes its path relative to where it runs.
inline std::string writePicturePng(const Picture& picture, const std::string& name) {
    return writePicturePngIn(picture, KMRD_PICTURE_DIR, name);
}
#endif

// A PNG's pixels; an empty picture when it cannot be read.
Picture readPicturePng(const std::string& path);

// Opaque pixel from its 8-bit channels.
constexpr uint32_t rgb(uint32_t red, uint32_t green, uint32_t blue) {
    return 0xFF000000u | blue << 16 | green << 8 | red;
}

// The exported pixel of a CGRAM colour at full brightness.
inline uint32_t toRgb(uint16_t c) {
    const auto channel = [](int v) { return static_cast<uint32_t>((v * 15 * 255 * 2 + 465) / 930); };
    return rgb(channel(c & 31), channel((c >> 5) & 31), channel((c >> 10) & 31));
}

} // namespace KMRD::test
