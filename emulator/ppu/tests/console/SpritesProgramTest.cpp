// sprites.s on the real CPU and picture unit: 128 sprites moved into OAM by DMA over a mode-1
// background (and the same scene in mode 5, every sprite pixel doubled). Probe pixels worked out by
// hand from the program's list; the golden hashes pin the rest.
#include <cinttypes>
#include <string>

#include <gtest/gtest.h>

#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/testing/PictureCheck.h"

namespace KMRD::test {
namespace {

using testing::loadSettingsFor;
using testing::TestConsole;

constexpr uint16_t kGreen = 0x03E0, kRed = 0x001F, kBlue = 0x7C00, kWhite = 0x7FFF;
constexpr uint16_t kBackground = 0xFFFF; // stands for "BG1 or, where its 16-pixel tile is empty, black"

struct Probe {
    int x, y;
    uint16_t colour;
    const char* why;
};

constexpr Probe kProbes[] = {
    {21, 25, kRed, "sprite 0"},
    {30, 25, kRed, "sprite 0 listed first owns the overlap with sprite 1"},
    {40, 25, kBackground, "sprite 1 (priority 0) is behind BG1"},
    {62, 3, kWhite, "sprite 2 at line 250 wraps to the top"},
    {198, 65, kRed, "sprite 3 left of the sprite window"},
    {205, 65, kBackground, "sprite 3 inside the sprite window"},
    {136, 155, kBackground, "sprite 4 (priority 0) under BG1's priority tiles"},
    {155, 155, kRed, "sprite 5 (priority 3) above them"},
    {2, 100, kBackground, "sprite 10: the first 3 of the line are dropped (40 tile columns > 34)"},
    {30, 100, kBackground, "sprite 12: dropped"},
    {37, 100, kRed, "sprite 13: kept"},
    {230, 100, kRed, "sprite 29: kept"},
};

struct SpriteScene {
    const char* name;
    int number;
    int scale;
    uint64_t golden;
};

TEST(ConsolePictures, Sprites) {
    const SpriteScene scenes[] = {{"console_picture_sprites_mode1", 0, 1, 0xde2c7d903b4266c5ull},
                             {"console_picture_sprites_mode5", 1, 2, 0xb07c029981ae6b65ull}};
    for (const SpriteScene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        TestConsole console;
        ASSERT_TRUE(console.loadFile(PROGRAM_SPRITES_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
        System& sys = console.system();
        sys.runFrame();
        sys.workRam[0x10] = static_cast<uint8_t>(scene.number);
        sys.workRam[0x11] = 0xA5;
        for (int frame = 0; frame < 3; ++frame) sys.runFrame();
        const Picture picture = exportPicture(sys, scene.scale);
        ASSERT_EQ(picture.height, 224);
        for (const Probe& probe : kProbes) {
            for (int half = 0; half < scene.scale; ++half) {
                const int X = probe.x * scene.scale + half;
                uint16_t expected = probe.colour;
                // Mode 5 BG1 tiles are 16 output pixels wide and only their left 8 are drawn.
                if (expected == kBackground) expected = scene.scale == 2 && (X & 15) >= 8 ? 0x0000 : kGreen;
                EXPECT_EQ(picture.at(X, probe.y), toRgb(expected))
                    << probe.why << " at (" << probe.x << ", " << probe.y << ") output x " << X;
            }
        }
        const std::string png = writePicturePng(picture, scene.name);
        EXPECT_FALSE(png.empty());
        const uint64_t hash = pictureHash(picture);
        EXPECT_EQ(hash, scene.golden) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
}

} // namespace
} // namespace KMRD::test
