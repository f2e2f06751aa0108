// The floor cartridge (fixtures/cmdfloor.s) in a whole console: the raster stream through two HDMA
// channels into mode 7's matrix on every line. Picture lines 100, 150 and 200 are worked out here
// from the model's four words for the line with the mode-7 plane formula, then the map's colour; the
// whole frame has a golden hash.
#include <gtest/gtest.h>

#include <string>

#include "emulator/coprocessors/command/tests/CartridgeSupport.h"
#include "emulator/coprocessors/command/tests/ModelCases.h"
#include "emulator/ppu/testing/PictureCheck.h"

namespace cmdcop_test {
namespace {

constexpr uint64_t kGolden = 0xfb7601f3d663d1d5ull;

// The map's colour at screen (x, y) with the line's matrix (A, B, C, D): centre (128, -first line),
// scroll 0 (the vertical one kept as register + 1); tile (tx, ty) is 1 + the parity of tx / 2 +
// ty / 2, tile 1 red and tile 2 white.
uint16_t floorColour(int x, int y, const int16_t* m) {
    const auto clip = [](int64_t a) { return (a & 0x3FF) + (a >> 13) * 1024; };
    const int64_t centreX = 128, centreY = -kFloorFirstLine;
    const int64_t h = clip(0 - centreX), v = clip(1 - centreY) + y;
    const int64_t planeX = m[0] * h + m[1] * v + centreX * 256 + m[0] * x;
    const int64_t planeY = m[2] * h + m[3] * v + centreY * 256 + m[2] * x;
    const int tileX = int((planeX >> 11) & 127), tileY = int((planeY >> 11) & 127);
    return ((tileX >> 1) + (tileY >> 1)) & 1 ? 0x7FFF : 0x001F;
}

TEST_F(CmdCop, FloorPicture) {
    ASSERT_EQ(load(shell_test::readBinary(CMDFLOOR_IMAGE)), 0) << output;
    KMRD::System& s = *KMRDEmuCore::s_system;
    ASSERT_TRUE(runUntilDone()) << "the picture never came on";
    emu.RunFrame();
    emu.RunFrame();
    const KMRD::test::Picture picture = KMRD::test::exportPicture(s, 1);
    for (const FloorLine& line : kFloorLines) {
        int wrong = 0, red = 0;
        for (int x = 0; x < picture.width && wrong < 5; ++x) {
            const uint32_t expected = KMRD::test::toRgb(floorColour(x, line.pictureLine, line.words));
            red += expected == KMRD::test::toRgb(0x001F);
            if (picture.at(x, line.pictureLine) == expected) continue;
            ADD_FAILURE() << "pixel (" << x << ", " << line.pictureLine << "): " << std::hex
                          << picture.at(x, line.pictureLine) << " instead of " << expected;
            ++wrong;
        }
        // The line crosses squares of both colours.
        EXPECT_GT(red, 0);
        EXPECT_LT(red, picture.width);
    }
    const std::string png = KMRD::test::writePicturePng(picture, "cmdcop_floor");
    EXPECT_FALSE(png.empty());
    const uint64_t hash = KMRD::test::pictureHash(picture);
    EXPECT_EQ(hash, kGolden) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
}

} // namespace
} // namespace cmdcop_test
