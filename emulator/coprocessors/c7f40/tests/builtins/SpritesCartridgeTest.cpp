// The sprite cartridge (fixtures/c7f40sprites.s, title 4412 with chip kind 0, so the coprocessor is
// fitted by the title) through whole frames: the coprocessor builds the sprite table, the main CPU
// moves it into OAM by DMA. Pixels worked out by hand from the cartridge's objects (camera (16, 8);
// the picture starts with the line after line 0, so a sprite's OAM y is its first picture line), and
// a golden hash of the frame.
#include <gtest/gtest.h>

#include <string>

#include "emulator/coprocessors/c7f40/tests/builtins/BuiltinConsole.h"
#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/testing/PictureCheck.h"

namespace KMRD::c7f40test {
namespace {

using C7f40Builtins = BuiltinConsole;

constexpr uint64_t kGolden = 0x6df532e15ed47425ull;
constexpr uint32_t kDone = 0x0010; // work RAM: $A5 once the table is in OAM
constexpr uint16_t kRed = 0x001F, kWhite = 0x7FFF, kBlue = 0x7C00, kBlack = 0x0000;

struct Probe {
    int x, y;
    uint16_t colour;
    const char* why;
};

constexpr Probe kProbes[] = {
    {44, 32, kRed, "object 0's small part: (60 + 0 - 16, 40 + 0 - 8), top-left pixel"},
    {43, 32, kBlack, "left of it"},
    {44, 31, kBlack, "above it"},
    {54, 26, kWhite, "object 0's large part: (60 + 10 - 16, 40 - 6 - 8)"},
    {69, 41, kWhite, "its bottom-right pixel, 16 x 16"},
    {70, 41, kBlack, "right of it"},
    {122, 94, kBlue, "object 1 mirrored: (150 + (-8 - 4) - 16, 100 + 2 - 8)"},
    {121, 94, kBlack, "left of it"},
    {138, 94, kBlack, "where it would lie unmirrored"},
    {104, 36, kBlack, "object 2, dropped: its y, 292, would show from line 36"},
};

TEST_F(C7f40Builtins, SpritesCartridgePicture) {
    testing::TestConsole console;
    ASSERT_TRUE(
        console.loadFile(C7F40_SPRITES_BIN, testing::loadSettingsFor({.titleNumber = 4412, .chipKind = 0})))
        << console.error();
    System& s = console.system();
    ASSERT_TRUE(System::s_load.coprocessor7F40Fitted);
    int frame = 0;
    for (; frame < 600 && s.workRam[kDone] != 0xA5; ++frame)
        s.runFrame();
    ASSERT_EQ(s.workRam[kDone], 0xA5) << "the table never reached OAM";
    s.runFrame();
    s.runFrame();
    const test::Picture picture = test::exportPicture(s, 1);
    for (const Probe& p : kProbes)
        EXPECT_EQ(picture.at(p.x, p.y), test::toRgb(p.colour))
            << p.why << " at (" << p.x << ", " << p.y << ")";
    const std::string png = test::writePicturePng(picture, "c7f40_sprites");
    EXPECT_FALSE(png.empty());
    const uint64_t hash = test::pictureHash(picture);
    EXPECT_EQ(hash, kGolden) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
}

} // namespace
} // namespace KMRD::c7f40test
