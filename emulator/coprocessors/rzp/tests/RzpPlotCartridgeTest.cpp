// The plotting cartridge rzpplot.s (chip kind 12, title 4000) in a whole console: the screen the
// coprocessor drew in the cartridge RAM, decoded pixel by pixel; the pixel it read back; the
// picture the main CPU made of it (every pixel by formula, hand-worked pixels, golden hash, PNG);
// and the ravik-kmrd program on the wrapped cartridge, ended by a replay log through the quit
// steps, whose screenshot is that picture.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/tests/TemporaryDirectory.h"
#include "emulator/coprocessors/rzp/tests/RzpScreen.h"
#include "emulator/cpu/System.h"
#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/testing/PictureCheck.h"
#include "emulator/shell/input/InputLog.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace KMRD::test {
namespace {

// PNG looked at: sixteen-pixel squares stepping through the colours to the right and down over the
// top 128 lines (diagonal bands of one colour), the checkered rectangle at x 16-47, y 16-31, the
// green backdrop in the squares of colour 0 and below line 128.
constexpr uint64_t kPlotGolden = 0x0dde212ada244325ull;

constexpr uint32_t kPlotDone = 0x0010;  // work RAM: $5A once the picture is on
constexpr uint8_t kPlotDoneMark = 0x5A;
constexpr uint32_t kPlotRedraws = 0x0012;
constexpr uint32_t kPlotReadPixel = 0x8000;  // cartridge RAM: the pixel the coprocessor read
constexpr int kPlotReplayFrames = 120;

// The coprocessor's screen: the colour squares, the dithered rectangle of $3C (12 where x + y is
// even, 3 where it is odd); the rectangle of colour 0 at x 64-95, y 32-63 drew nothing.
uint32_t plottedColour(int x, int y) {
    if (x >= 16 && x <= 47 && y >= 16 && y <= 31) return (x + y) & 1 ? 3 : 12;
    return ((x >> 4) + (y >> 4)) & 15;
}

// CGRAM colour i of the cartridge.
uint16_t plotPaletteColour(int i) { return uint16_t((2 * i + 1) | (31 - 2 * i) << 5 | ((3 * i) & 31) << 10); }

// Screen row y shows on picture line y; colour 0 and the lines below the screen are the backdrop.
uint32_t plotPicturePixel(int x, int y) { return toRgb(plotPaletteColour(y < 128 ? int(plottedColour(x, y)) : 0)); }

class RzpPlotCartridge : public ::testing::Test {
protected:
    void SetUp() override {
        console = std::make_unique<testing::TestConsole>();
        ASSERT_TRUE(console->loadFile(PROGRAM_RZPPLOT_BIN, testing::loadSettingsFor({4000, 20, 12}))) << console->error();
        // A deadline only against a hang: the drawing takes a few frames.
        for (int frame = 0; frame < 600 && sys().workRam[kPlotDone] != kPlotDoneMark; ++frame) sys().runFrame();
        ASSERT_EQ(sys().workRam[kPlotDone], kPlotDoneMark) << "the picture never came on";
        sys().runFrame();
        sys().runFrame();
    }
    System& sys() { return console->system(); }

    std::unique_ptr<testing::TestConsole> console;
};

TEST_F(RzpPlotCartridge, ScreenReadPixelAndPicture) {
    const uint8_t* ram = sys().cartridgeRam;
    const RzpScreen screen{1, 0, 0};
    int wrong = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            if (screen.pixel(ram, x, y) != plottedColour(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "screen pixel (" << x << ", " << y << ") is " << screen.pixel(ram, x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(ram[kPlotReadPixel] | ram[kPlotReadPixel + 1] << 8, 9) << "(100, 50): 6 + 3";
    EXPECT_GT(sys().workRam[kPlotRedraws], 0) << "the redraws to the second screen run";

    const Picture picture = exportPicture(sys(), 1);
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 224);
    // By hand: channel c of 0-31 shows as (c x 7650 + 465) / 930. Colour 2 = (5, 27, 6) ->
    // (41, 222, 49); 3 = (7, 25, 9) -> (58, 206, 74); 12 = (25, 7, 4) -> (206, 58, 33);
    // 6 = (13, 19, 18) -> (107, 156, 148); the backdrop, colour 0 = (1, 31, 0) -> (8, 255, 0).
    struct HandPixel {
        int x, y;
        uint32_t rgba;
        const char* what;
    } hand[] = {
        {37, 5, rgb(41, 222, 49), "colour 2"},
        {20, 17, rgb(58, 206, 74), "dithered, odd: 3"},
        {21, 17, rgb(206, 58, 33), "dithered, even: 12"},
        {70, 40, rgb(107, 156, 148), "colour 6 under the colour-0 rectangle"},
        {0, 0, rgb(8, 255, 0), "colour 0: the backdrop"},
        {10, 150, rgb(8, 255, 0), "below the screen: the backdrop"},
    };
    for (const HandPixel& p : hand) EXPECT_EQ(picture.at(p.x, p.y), p.rgba) << p.what;
    wrong = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.at(x, y) != plotPicturePixel(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "picture pixel (" << x << ", " << y << ") is 0x" << std::hex << picture.at(x, y);
    EXPECT_EQ(wrong, 0);

    const std::string png = writePicturePng(picture, "rzp_plot");
    EXPECT_FALSE(png.empty());
    const uint64_t hash = pictureHash(picture);
    EXPECT_EQ(hash, kPlotGolden) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
}

// The program runs the wrapped cartridge headless to the end of a fixed-length replay log; the
// quit steps write the screenshot.
TEST(RzpPlotProgram, ReplayEndsWithThePictureAsScreenshot) {
    shell_test::TemporaryDirectory directory;
    const std::string log = directory / "run.inputs", shot = directory / "shot.png";
    shell_test::writeBytes(log, [] {
        const std::string text = std::string(InputLog::kHeaderLine) + "V1" + std::string(kPlotReplayFrames, '_');
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    const shell_test::ProgramRun run = shell_test::runProgram(
        {"-rom", RZPPLOT_IMAGE, "-replay", log, "--save-screenshot-on-quit", shot, "-no-audio", "-no-cpurender"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const Picture picture = readPicturePng(shot);
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 224);
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.at(x, y) != plotPicturePixel(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "screenshot pixel (" << x << ", " << y << ") is 0x" << std::hex << picture.at(x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(pictureHash(picture), kPlotGolden);
}

}  // namespace
}  // namespace KMRD::test
