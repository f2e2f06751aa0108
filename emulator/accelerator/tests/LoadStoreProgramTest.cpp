// The accelerator copies a ROM pattern through every load and store addressing mode into I-RAM and
// BW-RAM, once in each width-mode row (tests/programs/kx1_loadstore.s, whose header comment gives the
// copy plan and each row's places).

#include <gtest/gtest.h>

#include <vector>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

// p[n] = (29 n + 5) mod 256, with zeros where n mod 16 is 10 or 11.
std::vector<uint8_t> copiedPattern(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t n = 0; n < count; ++n) bytes[n] = n % 16 == 10 || n % 16 == 11 ? 0 : uint8_t(n * 29 + 5);
    return bytes;
}

TEST(Kx1LoadStoreProgram, CopiesThePatternThroughEveryModeInEveryRow) {
    testing::TestConsole console;
    ASSERT_TRUE(runAcceleratorProgram(console, PROGRAM_KX1_LOADSTORE_BIN));
    const KX1& k = console.system().kx1;

    for (uint32_t row = 0; row < 4; ++row) {
        const uint32_t stage1 = 0x0440 + row * 0x100, stage2 = 0x0102 + row * 0x20, bwram = 0x0100 + row * 0x40;
        EXPECT_EQ(std::vector<uint8_t>(k.iram + stage1, k.iram + stage1 + 64), copiedPattern(64))
            << "row " << row << ": stage 1 in I-RAM";
        EXPECT_EQ(std::vector<uint8_t>(k.iram + stage2, k.iram + stage2 + 4), copiedPattern(4))
            << "row " << row << ": stage 2 in I-RAM";
        EXPECT_EQ(std::vector<uint8_t>(k.bwram + bwram, k.bwram + bwram + 64), copiedPattern(64))
            << "row " << row << ": stage 3 in BW-RAM";
    }
    EXPECT_EQ(k.held, 1) << "the program ends holding itself";
    EXPECT_EQ(k.flagE, 1);
}

}  // namespace
}  // namespace KMRD::test
