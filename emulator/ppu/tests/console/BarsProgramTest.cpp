// bars.s changes the backdrop colour and the brightness at chosen lines; the exported frame must
// show each band from the line during which it was written, at both output scales.
#include <cinttypes>

#include <gtest/gtest.h>

#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/testing/PictureCheck.h"

namespace KMRD::test {
namespace {

using testing::loadSettingsFor;
using testing::TestConsole;

// The program's bands: chosen start line and the colour worked out by hand from the backdrop and
// the brightness table (round(c x b x 255 / 465)): 31 at 8 -> 136, 16 at 15 -> 132.
struct Band {
    int chosenLine;
    uint32_t expected;
};
constexpr Band kBands[] = {
    {0, rgb(255, 0, 0)},       // 0x001F at 15
    {40, rgb(0, 255, 0)},      // 0x03E0 at 15
    {80, rgb(0, 136, 0)},      // the same colour at 8
    {120, rgb(0, 0, 136)},     // 0x7C00 at 8
    {160, rgb(132, 132, 132)}, // 0x4210 at 15
    {200, rgb(0, 0, 0)},       // 0x7FFF at 0: black, still opaque
};
constexpr int kBandCount = 6;

constexpr uint64_t kGoldenHashS1 = 0xdd1b935288d6b325ull;
constexpr uint64_t kGoldenHashS2 = 0xeca86415a58b4325ull;

TEST(ConsoleExport, Bars) {
    TestConsole console;
    ASSERT_TRUE(console.loadFile(PROGRAM_BARS_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
    System& sys = console.system();
    for (int frame = 0; frame < 4; ++frame) sys.runFrame();
    ASSERT_GE(sys.workRam[0x1020] | sys.workRam[0x1021] << 8, 2) << "the program did not finish two frames";

    // The line during which each band was written, as the program read it back.
    int start[kBandCount];
    for (int band = 0; band < kBandCount; ++band) {
        start[band] = sys.workRam[0x1000 + 2 * band] | sys.workRam[0x1001 + 2 * band] << 8;
        EXPECT_GE(start[band], kBands[band].chosenLine) << "band " << band;
        EXPECT_LE(start[band], kBands[band].chosenLine + 1) << "band " << band;
    }

    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale == 1 ? "S = 1" : "S = 2");
        const Picture picture = exportPicture(sys, scale);
        ASSERT_EQ(picture.height, 224);
        int wrongLines = 0;
        for (int y = 0; y < picture.height; ++y) {
            int band = 0;
            while (band + 1 < kBandCount && start[band + 1] <= y) ++band;
            for (int x = 0; x < picture.width; ++x) {
                if (picture.at(x, y) != kBands[band].expected) {
                    if (++wrongLines <= 5)
                        ADD_FAILURE() << "line " << y << " pixel " << x << ": " << std::hex << picture.at(x, y)
                                      << " instead of " << kBands[band].expected;
                    break;
                }
            }
        }
        EXPECT_EQ(wrongLines, 0);

        const std::string png = writePicturePng(picture, scale == 1 ? "console_export_bars_s1" : "console_export_bars_s2");
        EXPECT_FALSE(png.empty());
        const uint64_t hash = pictureHash(picture);
        EXPECT_EQ(hash, scale == 1 ? kGoldenHashS1 : kGoldenHashS2)
            << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
}

} // namespace
} // namespace KMRD::test
