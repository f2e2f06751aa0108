// The calculation cartridge (tests/fixtures/c7f40calc.s) on the test console through the frame runner:
// its first run's registers and bus stores against a 64-bit reference, and the main-CPU instructions
// from the start write to the status read that saw the coprocessor idle against the program's
// hand-counted runner steps at six steps per main-CPU instruction.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "emulator/cpu/System.h"
#include "emulator/cpu/testing/TestLoader.h"

namespace KMRD {
namespace {

constexpr uint32_t kValueMask = 0xFFFFFF;
constexpr uint32_t kIteration = 0x0000;   // work RAM offsets (bank $7E)
constexpr uint32_t kFirst = 0x3000;       // the first run: r0-r15, the poll count, the six bus bytes
constexpr uint32_t kProgramSteps = 557;   // counted by hand in the cartridge's source
constexpr uint32_t kPollInstructions = 3; // INX, BIT, BVS

int64_t cartridgeSigned24(uint32_t value) {
    return int32_t(value << 8) >> 8;
}

uint32_t littleEndianAt(const uint8_t* p, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

TEST(C7f40, Cartridge) {
    testing::TestConsole console;
    ASSERT_TRUE(
        console.loadFile(C7F40_CALC_BIN, testing::loadSettingsFor({.titleNumber = 4000, .chipKind = 4})))
        << console.error();
    System& sys = console.system();
    const uint8_t* ram = sys.workRam;
    // Frames until the first run's results are kept; the deadline only catches a hang.
    for (int frame = 0; frame < 600 && littleEndianAt(ram + kIteration, 2) < 2; ++frame)
        sys.runFrame();
    ASSERT_GE(littleEndianAt(ram + kIteration, 2), 2u) << "the first run never ended";

    // The reference: x = value + seed (24 bits), c = round(32768 sin(8 i pi / 256)), the 48-bit sum
    // of x * c in r5:r4.
    const uint32_t values[16] = {0x123456, 0xFEDCBA, 0x7FFFFF, 0x800000, 0x000001, 0xFFFFFF,
                                 0x3C3C3C, 0xC3C3C3, 0x0F0F0F, 0xF0F0F0, 0x555555, 0xAAAAAA,
                                 0x6789AB, 0x98765F, 0x400000, 0xBFFFFF};
    const uint32_t seed = 0xC33CA5; // the first run's
    uint32_t expected[16] = {};
    int64_t sum = 0;
    for (int i = 0; i < 16; ++i) {
        const uint32_t x = (values[i] + seed) & kValueMask;
        const int64_t c = std::lround(32768.0 * std::sin(8.0 * i * std::numbers::pi / 256.0));
        sum += cartridgeSigned24(x) * c;
        expected[2] = x;
        expected[6] = uint32_t(c);
    }
    expected[0] = seed;
    expected[1] = 64;
    expected[4] = uint32_t(uint64_t(sum) & kValueMask);
    expected[5] = uint32_t(uint64_t(sum >> 24) & kValueMask);
    expected[7] = 16416; // round(2^23 / 511)
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(littleEndianAt(ram + kFirst + 3 * n, 3), expected[n]) << "r" << n;
    EXPECT_EQ(littleEndianAt(ram + kFirst + 50, 3), expected[4]) << "bus store of r4 at $7E:2000";
    EXPECT_EQ(littleEndianAt(ram + kFirst + 53, 3), expected[5]) << "bus store of r5 at $7E:2003";

    // The start write is instruction 1; poll p reads the status in instruction 3p. The program's last
    // step runs after instruction ceil(557 / 6) = 93, so the first read to see it idle is the first
    // one after that: within one poll of it.
    const uint32_t polls = littleEndianAt(ram + kFirst + 48, 2);
    const uint32_t idleRead = kPollInstructions * polls;
    const uint32_t lastStepInstruction = (kProgramSteps + 5) / 6;
    EXPECT_GT(idleRead, lastStepInstruction) << polls << " polls";
    EXPECT_LE(idleRead, lastStepInstruction + kPollInstructions) << polls << " polls";
}

} // namespace
} // namespace KMRD
