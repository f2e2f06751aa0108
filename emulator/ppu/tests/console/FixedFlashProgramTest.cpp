// fixed_flash.s with title 4150's settings: a fixed colour switched on for a single frame reaches
// the picture at a sixth of its strength in each of six frames.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/testing/PictureCheck.h"

namespace KMRD::test {
namespace {

using testing::loadSettingsFor;
using testing::TestConsole;

uint32_t colour5(int red, int green, int blue) {
    const auto scale = [](int c) { return uint32_t(std::lround(c * 255.0 / 31.0)); };
    return rgb(scale(red), scale(green), scale(blue));
}

TEST(ConsolePrograms, FixedColourFlashIsSmoothedOverSixFrames) {
    TestConsole console;
    ASSERT_TRUE(console.loadFile(PROGRAM_FIXED_FLASH_BIN, loadSettingsFor({.titleNumber = 4150}))) << console.error();
    System& sys = console.system();
    for (int frame = 0; frame < 8; ++frame) sys.runFrame();
    const uint32_t backdrop = colour5(0, 0, 10);
    ASSERT_EQ(exportPicture(sys, 1).at(128, 100), backdrop);

    sys.workRam[0x10] = 0x3E; // red 30 for one frame
    sys.runFrame();
    sys.workRam[0x10] = 0xE0;

    // Frame 0 is the one that drew with the red; 30 x 42 / 256 = 4 in each of the six.
    std::vector<Picture> frames;
    frames.push_back(exportPicture(sys, 1));
    for (int frame = 1; frame < 8; ++frame) {
        sys.runFrame();
        frames.push_back(exportPicture(sys, 1));
    }
    const uint32_t flashed = colour5(4, 0, 10);
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const uint32_t expected = f < 6 ? flashed : backdrop;
        for (int y : {0, 100, 223})
            for (int x : {0, 128, 255}) ASSERT_EQ(frames[f].at(x, y), expected) << x << ", " << y;
    }
    EXPECT_EQ(flashed, rgb(33, 0, 82));

    // Pictures looked at: a flat (33, 0, 82) field, then a flat (0, 0, 82) one.
    constexpr uint64_t kGoldenHashes[2] = {0xc666b7a4527be325ull, 0xa71081f70a606325ull};
    for (size_t i = 0; i < 2; ++i) {
        const Picture& picture = frames[i == 0 ? 0 : 6];
        const std::string png = writePicturePng(picture, i == 0 ? "console_fixed_flash_smoothed" : "console_fixed_flash_after");
        EXPECT_FALSE(png.empty());
        const uint64_t hash = pictureHash(picture);
        EXPECT_EQ(hash, kGoldenHashes[i]) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
    for (size_t f = 1; f < 6; ++f) EXPECT_EQ(pictureHash(frames[f]), pictureHash(frames[0])) << f;
}

} // namespace
} // namespace KMRD::test
