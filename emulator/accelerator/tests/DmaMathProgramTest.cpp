// A main-CPU program drives the arithmetic unit, the accelerator's DMA and a character conversion
// through the register block (tests/programs/kx1_dmamath.s, whose header comment works out the
// expected bytes).

#include <gtest/gtest.h>

#include <vector>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

std::vector<uint8_t> workRam(const System& s, uint32_t offset, size_t count) {
    return {s.workRam + offset, s.workRam + offset + count};
}

TEST(Kx1DmaMath, MainCpuRunsArithmeticDmaAndConversion) {
    testing::TestConsole console;
    ASSERT_TRUE(runAcceleratorProgram(console, PROGRAM_KX1_DMAMATH_BIN));
    const System& s = console.system();

    const std::vector<uint8_t> math = {
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,  // $FFFF x 2
        0xFE, 0xFF, 0xFE, 0xFF, 0x00, 0x00,  // -8 / 3: quotient and remainder -2
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // divide by 0
        0x00, 0x04, 0x00, 0xFC, 0xFF, 0x00,  // 1,024 x $3FFF0001 = $FF_FC00_0400, below 2^40
        0x01, 0x04, 0xFF, 0x3B, 0x00, 0x80,  // one more: $100_3BFF_0401
        0x01, 0x04, 0xFF, 0x3B, 0x00, 0x80,  // $2250 = 0 clears nothing
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // $2250 = 2 clears both
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80,  // -1 accumulated from zero
    };
    EXPECT_EQ(workRam(s, 0x1000, math.size()), math) << "arithmetic";

    const std::vector<uint8_t> dmaData = {0xC3, 0x11, 0xF0, 0x5A, 0xA5, 0x3C, 0x00, 0xFF,
                                          0x7E, 0x81, 0x24, 0x42, 0x99, 0x66, 0x18, 0xE7};
    EXPECT_EQ(workRam(s, 0x1100, 16), dmaData) << "I-RAM $3100 after the accelerator's DMA";
    EXPECT_EQ(s.workRam[0x1110], 0x20) << "$2301: DMA finished";

    std::vector<uint8_t> tiles;
    for (const uint8_t plane3Even : {0x00, 0xFF}) {
        for (int row = 0; row < 4; ++row) tiles.insert(tiles.end(), {0x55, 0x33, 0xAA, 0xCC});
        for (int row = 0; row < 4; ++row)
            tiles.insert(tiles.end(), {0x0F, plane3Even, 0xF0, uint8_t(plane3Even ^ 0xFF)});
    }
    EXPECT_EQ(workRam(s, 0x1200, 64), tiles) << "VRAM after the converting DMA";
    const std::vector<uint8_t> plain = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    EXPECT_EQ(workRam(s, 0x1240, 8), plain) << "VRAM after the conversion ended";
    // The tile buffers alternate in I-RAM at $0200: tile 0 in the first, tile 1 in the second.
    EXPECT_EQ(std::vector<uint8_t>(s.acceleratorIram + 0x200, s.acceleratorIram + 0x240), tiles);

    EXPECT_EQ(workRam(s, 0x1300, 3), (std::vector<uint8_t>{0x20, 0x20, 0x00})) << "$2300 while arming";
    EXPECT_EQ(workRam(s, 0x1310, 4), (std::vector<uint8_t>{0x01, 0x00, 0x20, 0x01}))
        << "X and $2300 in the conversion's IRQ handler, IRQs counted";
}

}  // namespace
}  // namespace KMRD::test
