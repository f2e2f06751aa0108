// The accelerator walks calls, jumps and branches through banks $00 and $01, leaving a trail of
// markers in I-RAM, then copies blocks with MVN and MVP into BW-RAM (tests/programs/kx1_flow.s, whose
// header comment gives the path and the copy plan).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

// The markers in the order the path reaches them; $12 twice, once for each pass of the loop.
const std::vector<uint8_t> kFlowTrail = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                         0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x12, 0x13};

std::vector<uint8_t> flowPattern(unsigned count, unsigned step, unsigned start) {
    std::vector<uint8_t> bytes(count);
    for (unsigned n = 0; n < count; ++n) bytes[n] = uint8_t(n * step + start);
    return bytes;
}

// `expected` at `at`, with the $FF the main CPU wrote left on both sides.
void expectBlock(const uint8_t* memory, uint32_t at, const std::vector<uint8_t>& expected, const char* what) {
    std::vector<uint8_t> framed = {0xFF};
    framed.insert(framed.end(), expected.begin(), expected.end());
    framed.push_back(0xFF);
    EXPECT_EQ(std::vector<uint8_t>(memory + at - 1, memory + at + expected.size() + 1), framed) << what;
}

TEST(Kx1FlowProgram, LeavesTheTrailAndTheCopiedBlocks) {
    testing::TestConsole console;
    ASSERT_TRUE(runAcceleratorProgram(console, PROGRAM_KX1_FLOW_BIN));
    const KX1& k = console.system().kx1;

    std::vector<uint8_t> trailCopy = kFlowTrail;
    trailCopy.resize(32, 0xFF);
    EXPECT_EQ(std::vector<uint8_t>(k.iram + 0x600, k.iram + 0x620), trailCopy) << "the trail";
    const std::vector<uint8_t> pattern0 = flowPattern(16, 13, 7);
    expectBlock(k.bwram, 0x0100, pattern0, "MVN from ROM bank $00 in row 1");
    expectBlock(k.bwram, 0x0180, flowPattern(16, 11, 3), "MVP from ROM bank $01 in row 0");
    expectBlock(k.bwram, 0x0200, trailCopy, "MVP of the trail from I-RAM in row 1");
    const std::vector<uint8_t> firstEight(pattern0.begin(), pattern0.begin() + 8);
    EXPECT_EQ(std::vector<uint8_t>(k.iram + 0x60, k.iram + 0x68), firstEight) << "MVN from ROM into I-RAM";
    expectBlock(k.bwram, 0x00A0, firstEight, "MVN from I-RAM with 8-bit index");
    EXPECT_EQ(k.a >> 8, 0xFF) << "the last move ended with A $FFFF (the message and the hold load A's low byte)";
    EXPECT_EQ(k.x, 0x0068) << "the 8-bit-index move stepped the low byte of X";
    EXPECT_EQ(k.y, 0x00A8);
    EXPECT_EQ(k.held, 1) << "the program ends holding itself";
}

}  // namespace
}  // namespace KMRD::test
