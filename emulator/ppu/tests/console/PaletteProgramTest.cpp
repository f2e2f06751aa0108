// A 65816 program on the real CPU, picture unit and audio unit: the palette goes out through the
// CGRAM port and comes back through $213B, and the work-RAM port wraps at $1FFFF.
#include <gtest/gtest.h>

#include "emulator/cpu/testing/TestLoader.h"

namespace KMRD::test {
namespace {

using testing::loadSettingsFor;
using testing::TestConsole;

constexpr uint16_t kPalette[16] = {0x0000, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x1234, 0x4321, 0x0421,
                                   0x5294, 0x2108, 0x6318, 0x739C, 0x0842, 0x18C6, 0x294A, 0x39CE};

TEST(ConsolePrograms, PaletteRoundTripAndWorkRamPortWrap) {
    TestConsole console;
    ASSERT_TRUE(console.loadFile(PROGRAM_PALETTE_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
    System& sys = console.system();
    for (int frame = 0; frame < 3; ++frame) sys.runFrame();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(sys.ppu.aCgram[i], kPalette[i]) << i;
        EXPECT_EQ(sys.workRam[0x1000 + 2 * i], kPalette[i] & 0xFF) << i;
        EXPECT_EQ(sys.workRam[0x1001 + 2 * i], kPalette[i] >> 8) << i;
    }
    EXPECT_EQ(sys.workRam[0x1FFFE], 0xA1);
    EXPECT_EQ(sys.workRam[0x1FFFF], 0xB2);
    EXPECT_EQ(sys.workRam[0x00000], 0xC3);
    EXPECT_EQ(sys.workRam[0x00001], 0xD4);
    EXPECT_EQ(sys.workRamPortAddress, 2u);
}

} // namespace
} // namespace KMRD::test
