// mode7.s on the real CPU and picture unit: the plane rotated by 30 degrees, as BG1 and as the
// external background. Every pixel is worked out here from the program's plane and matrix.
#include <cinttypes>
#include <string>

#include <gtest/gtest.h>

#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/testing/PictureCheck.h"

namespace KMRD::test {
namespace {

using testing::loadSettingsFor;
using testing::TestConsole;

uint16_t programColour(int n) {
    return static_cast<uint16_t>(((5 * n) & 31) | ((3 * n + 7) & 31) << 5 | (n >> 3) << 10);
}

struct Matrix {
    int64_t a, b, c, d;
};
// The rotation of scenes 0 and 1.
constexpr Matrix kRotation{222, -128, 128, 222};
// The floor of scene 2: A = D = 16384 / (line + 16) from the HDMA table, B = C = 0.
Matrix floorMatrix(int line) {
    const int64_t scale = 16384 / (line + 16);
    return {scale, 0, 0, scale};
}

// The plane value shown at screen (x, line): centre (128, 112), scroll 0 (the vertical one stored as
// register + 1).
int planeValue(int x, int line, const Matrix& m) {
    const auto clip = [](int64_t a) { return (a & 0x3FF) + (a >> 13) * 1024; };
    const int64_t h = clip(0 - 128), v = clip(1 - 112) + line;
    const int64_t X = m.a * h + m.b * v + 128 * 256 + m.a * x;
    const int64_t Y = m.c * h + m.d * v + 112 * 256 + m.c * x;
    const int px = int((X >> 8) & 1023), py = int((Y >> 8) & 1023);
    const int tile = ((px >> 3) + 3 * (py >> 3)) & 15;
    return 16 * tile + ((px & 7) ^ (py & 7)) + 1;
}

TEST(ConsolePictures, Mode7Rotation) {
    struct Scene {
        const char* name;
        int number;
        uint64_t golden;
    };
    const Scene scenes[] = {{"console_picture_mode7_bg1", 0, 0xa54c1766f03bde31ull},
                             {"console_picture_mode7_extbg", 1, 0x2454d73489c661caull},
                             {"console_picture_mode7_floor", 2, 0x1c3f2cf589638492ull}};
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        TestConsole console;
        ASSERT_TRUE(console.loadFile(PROGRAM_MODE7_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
        System& sys = console.system();
        sys.runFrame();
        sys.workRam[0x10] = static_cast<uint8_t>(scene.number);
        sys.workRam[0x11] = 0xA5;
        for (int frame = 0; frame < 40; ++frame) sys.runFrame(); // the tilemap loop takes about 20 frames
        const Picture picture = exportPicture(sys, 1);
        int wrong = 0;
        for (int y = 0; y < picture.height && wrong < 5; ++y)
            for (int x = 0; x < picture.width; ++x) {
                int value = planeValue(x, y, scene.number == 2 ? floorMatrix(y) : kRotation);
                if (scene.number == 1) value &= 0x7F;
                const uint32_t expected = toRgb(programColour(value));
                if (picture.at(x, y) != expected) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << picture.at(x, y) << " instead of "
                                  << expected;
                    if (++wrong == 5) break;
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
