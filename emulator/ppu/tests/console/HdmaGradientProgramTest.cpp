// hdma_gradient.s loads a palette and tiles by DMA, then rewrites colour 0 on every visible line by
// HDMA: the exported frame's backdrop must show the table's colour on each line.
#include <cinttypes>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/testing/PictureCheck.h"

namespace KMRD::test {
namespace {

using testing::loadSettingsFor;
using testing::TestConsole;

constexpr uint16_t kGradientPalette[16] = {0x0000, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x1234, 0x4321, 0x0421,
                                   0x5294, 0x2108, 0x6318, 0x739C, 0x0842, 0x18C6, 0x294A, 0x39CE};

constexpr uint64_t kGoldenHash = 0xd0d07cde7ab8a325ull;

// The table's colour of picture line y at full brightness: 5-bit channels scaled by 255 / 31.
uint32_t lineColour(int y) {
    const auto scale = [](int c) { return uint32_t(std::lround(c * 255.0 / 31.0)); };
    return rgb(scale(y >> 3), scale(16), scale(31 - (y >> 3)));
}

TEST(ConsolePrograms, HdmaGradient) {
    TestConsole console;
    ASSERT_TRUE(console.loadFile(PROGRAM_HDMA_GRADIENT_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
    System& sys = console.system();
    for (int frame = 0; frame < 4; ++frame) sys.runFrame();

    for (int i = 1; i < 16; ++i) EXPECT_EQ(sys.ppu.aCgram[i], kGradientPalette[i]) << i;
    for (int i = 0; i < 64; ++i) EXPECT_EQ(sys.ppu.pVram[i], (i * 37 + 11) & 0xFF) << i;

    const Picture picture = exportPicture(sys, 1);
    ASSERT_EQ(picture.height, 224);
    int wrongLines = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; x += 51) {
            if (picture.at(x, y) != lineColour(y)) {
                if (++wrongLines <= 5)
                    ADD_FAILURE() << "line " << y << " pixel " << x << ": " << std::hex << picture.at(x, y)
                                  << " instead of " << lineColour(y);
                break;
            }
        }
    }
    EXPECT_EQ(wrongLines, 0);
    // Sampled by hand: line 0 is (0, 132, 255), line 100 is red 12 -> 99, blue 19 -> 156.
    EXPECT_EQ(picture.at(0, 0), rgb(0, 132, 255));
    EXPECT_EQ(picture.at(128, 100), rgb(99, 132, 156));

    const std::string png = writePicturePng(picture, "console_hdma_gradient");
    EXPECT_FALSE(png.empty());
    const uint64_t hash = pictureHash(picture);
    EXPECT_EQ(hash, kGoldenHash) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
}

}  // namespace
}  // namespace KMRD::test
