// The emulator object's picture size is that of the frame GetFrame exports, not the register's.
#include <algorithm>
#include <vector>

#include "emulator/cpu/System.h"
#include "emulator/shell/tests/LoadSupport.h"

namespace shell_test {
namespace {

class ScreenSize : public LoadTest {};

// A frame that latched 224 lines, then overscan switched on ($2133 bit 2: the register says 239): the
// size stays 224 until a frame latches 239, and GetFrame writes exactly the rows the size names.
TEST_F(ScreenSize, FollowsTheExportedFrame) {
    ASSERT_EQ(load(readBinary(TALLY_IMAGE)), 0) << output;
    KMRD::System& s = *KMRDEmuCore::s_system;
    s.write8(0, 0x2133, 0x00);
    for (int frame = 0; frame < 5; ++frame) emu.RunFrame();
    s.write8(0, 0x2133, 0x04);
    for (const int expected : {224, 239}) {
        SCOPED_TRACE(expected);
        int32_t width = 0, height = 0;
        emu.GetScreenSize(&width, &height);
        EXPECT_EQ(height, expected);
        std::vector<uint32_t> pixels(size_t(width) * 256, 0x12345678u);
        emu.GetFrame(pixels.data());
        const auto rowsEnd = pixels.begin() + ptrdiff_t(width) * height;
        EXPECT_EQ(std::count(pixels.begin(), rowsEnd, 0x12345678u), 0) << "a row the size names is not written";
        EXPECT_TRUE(std::all_of(rowsEnd, pixels.end(), [](uint32_t p) { return p == 0x12345678u; }))
            << "a row past the size is written";
        emu.RunFrame();
    }
}

} // namespace
} // namespace shell_test
