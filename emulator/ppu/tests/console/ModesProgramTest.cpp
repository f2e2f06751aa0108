// modes.s on the real CPU and picture unit: BG modes 0 to 7 on eight successive frames, each with
// sprites, windows, a sub screen added to BG1 and an HDMA gradient of the fixed colour. Every pixel of each
// exported frame is worked out here from the program's tiles, maps, OAM and tables; the golden
// hashes pin the pictures.
#include <cinttypes>
#include <string>

#include <gtest/gtest.h>

#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/testing/PictureCheck.h"

namespace KMRD::test {
namespace {

using testing::loadSettingsFor;
using testing::TestConsole;

uint16_t modesColour(int n) {
    const int q = n >> 5;
    return static_cast<uint16_t>(((5 * n + 3 * q) & 31) | ((3 * n + 7 + 11 * q) & 31) << 5 |
                                 ((11 * n + 3 + 5 * q) & 31) << 10);
}

// Colour addition, each channel clamped at 31.
uint16_t addColours(uint16_t a, uint16_t b) {
    uint16_t sum = 0;
    for (int shift = 0; shift < 15; shift += 5) {
        const int c = ((a >> shift) & 31) + ((b >> shift) & 31);
        sum = static_cast<uint16_t>(sum | (c > 31 ? 31 : c) << shift);
    }
    return sum;
}

// Colour index of BG1's tile 1 (value 1, palette 1) and BG2's (value 1, palette 2) per mode.
struct ModeLayers {
    int bg1;
    int bg2; // -1: the mode has no BG2
};
constexpr ModeLayers kModeLayers[8] = {
    {0 + 1 * 4 + 1, 32 + 2 * 4 + 1}, // mode 0: 2-bpp layers, 32 colours each
    {17, 33},                        // mode 1: 4 bpp, 4 bpp
    {17, 33},                        // mode 2: 4 bpp, 4 bpp
    {1, 33},                         // mode 3: 8 bpp (the value is the colour), 4 bpp
    {1, 9},                          // mode 4: 8 bpp, 2 bpp
    {17, 9},                         // mode 5: 4 bpp, 2 bpp, 16-wide tiles
    {17, -1},                        // mode 6: 4 bpp, 16-wide tiles; BG2 is enabled but the mode has none
    {-1, -1},                        // mode 7: the plane
};

struct Sprite {
    int x, y;
};
constexpr Sprite kSprites[] = {{40, 40}, {120, 100}};

// Whether a background segment {first, last} covers output position X. In 512-position lines a
// segment draws 2 first to 2 last: the odd position after its end keeps what lies behind.
bool covers(int first, int last, int X, int scale) { return X >= first * scale && X <= last * scale; }

// Output position X (scale 1: 0-255; scale 2: 0-511) of line `line` in BG mode `mode`.
uint16_t expectedModes(int mode, int X, int line, int scale) {
    const int x = X / scale;
    for (const Sprite& s : kSprites)
        if (x >= s.x && x < s.x + 8 && line >= s.y && line < s.y + 8) return modesColour(129);
    const int bg2 = kModeLayers[mode].bg2;
    // The sub screen: BG2 in its segments {0, 179} and {220, 255} (window 2), else the fixed colour.
    const bool subBg2 = bg2 >= 0 && (covers(0, 179, X, scale) || covers(220, 255, X, scale));
    const uint16_t sub = subBg2 ? modesColour(bg2) : static_cast<uint16_t>((line / 16) << 10);
    // Window 1 over 100-139 leaves BG1 the segments {0, 99} and {140, 255}.
    if (covers(0, 99, X, scale) || covers(140, 255, X, scale)) {
        if (mode == 7) return addColours(modesColour((x & 7) < 4 ? 2 : 3), sub);
        // Vertical scroll 0 shows layer line + 1; tile 1 where column + row is even.
        if ((x / 8 + (line + 1) / 8) % 2 == 0) return addColours(modesColour(kModeLayers[mode].bg1), sub);
    }
    if (bg2 >= 0 && covers(0, 255, X, scale)) return modesColour(bg2);
    return modesColour(0);
}

// Worked out by hand (mode, output position, line, colour).
struct ModesProbe {
    int mode, x, line;
    uint16_t colour;
    const char* why;
};
constexpr uint16_t bgr(int r, int g, int b) { return static_cast<uint16_t>(r | g << 5 | b << 10); }
constexpr ModesProbe kModesProbes[] = {
    {0, 20, 0, bgr(31, 31, 31), "mode 0: BG1 colour 5 (25, 22, 26) + BG2 colour 41 (16, 13, 11), clamped"},
    {3, 190, 92, bgr(5, 10, 19), "mode 3: BG1 colour 1 (5, 10, 14) + fixed blue 92 / 16 inside window 2"},
    {5, 199, 0, bgr(13, 2, 6), "mode 5: output 199 lies after BG1's segment {0, 99}: BG2 colour 9"},
    {7, 5, 50, bgr(15, 16, 7), "mode 7: plane column 5 -> colour 3 (15, 16, 4) + fixed blue 3"},
};

TEST(ConsoleModes, ModesZeroToSeven) {
    constexpr uint64_t kGolden[8] = {0x622e33c060b3b545ull, 0x99c776f70d905705ull, 0x99c776f70d905705ull,
                                     0x55acecf4f77ebc65ull, 0x9f5927f6e60420b5ull, 0x0b6854b4eb7ac905ull,
                                     0x2e4047fca9e2cde5ull, 0x6f3516cabaae95e5ull};
    TestConsole console;
    ASSERT_TRUE(console.loadFile(PROGRAM_MODES_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
    System& sys = console.system();
    sys.runFrame(); // uploads, then waits for the start
    sys.workRam[0x11] = 0xA5;
    for (int mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        sys.runFrame();
        ASSERT_EQ(sys.workRam[0x13], mode) << "the frame shows the mode the program counted";
        const int scale = mode == 5 || mode == 6 ? 2 : 1;
        const Picture picture = exportPicture(sys, scale);
        ASSERT_EQ(picture.height, 224);
        int wrong = 0;
        for (int y = 0; y < picture.height && wrong < 5; ++y)
            for (int X = 0; X < picture.width; ++X) {
                const uint32_t expected = toRgb(expectedModes(mode, X, y, scale));
                if (picture.at(X, y) != expected) {
                    ADD_FAILURE() << "pixel (" << X << ", " << y << "): " << std::hex << picture.at(X, y)
                                  << " instead of " << expected;
                    if (++wrong == 5) break;
                }
            }
        for (const ModesProbe& p : kModesProbes) {
            if (p.mode != mode) continue;
            EXPECT_EQ(picture.at(p.x, p.line), toRgb(p.colour)) << p.why;
        }
        const std::string png = writePicturePng(picture, "console_picture_modes_" + std::to_string(mode));
        EXPECT_FALSE(png.empty());
        const uint64_t hash = pictureHash(picture);
        EXPECT_EQ(hash, kGolden[mode]) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
}

} // namespace
} // namespace KMRD::test
