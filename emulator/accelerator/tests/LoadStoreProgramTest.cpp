// The accelerator copies a ROM pattern through every load and store addressing mode into I-RAM and
// BW-RAM (tests/programs/kx1_loadstore.s, whose header comment gives the copy plan).

#include <gtest/gtest.h>

#include <vector>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

// p[n] = (29 n + 5) mod 256, with zeros where n mod 16 = 5.
std::vector<uint8_t> copiedPattern(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t n = 0; n < count; ++n) bytes[n] = n % 16 == 5 ? 0 : uint8_t(n * 29 + 5);
    return bytes;
}

TEST(Kx1LoadStoreProgram, CopiesThePatternThroughEveryMode) {
    testing::TestConsole console;
    ASSERT_TRUE(runAcceleratorProgram(console, PROGRAM_KX1_LOADSTORE_BIN));
    const KX1& k = console.system().kx1;

    const std::vector<uint8_t> stage1(k.iram + 0x0040, k.iram + 0x0080);
    const std::vector<uint8_t> stage2(k.iram + 0x0201, k.iram + 0x0205);
    const std::vector<uint8_t> bwram(k.bwram + 0x0100, k.bwram + 0x0140);
    EXPECT_EQ(stage1, copiedPattern(64)) << "I-RAM $0040-$007F";
    EXPECT_EQ(stage2, copiedPattern(4)) << "I-RAM $0201-$0204";
    EXPECT_EQ(bwram, copiedPattern(64)) << "BW-RAM $0100-$013F";
    EXPECT_EQ(k.held, 1) << "the program ends holding itself";
    EXPECT_EQ(k.flagE, 1);
}

}  // namespace
}  // namespace KMRD::test
