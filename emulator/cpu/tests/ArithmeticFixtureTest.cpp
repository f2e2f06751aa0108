// The bcdcrc fixture: decimal running sums of a BCD table at 8 and 16 bits and CRCs of a data
// table computed by the emulated CPU with the default handlers, compared with the values of
// BcdCrcExpected.h. A core with stub arithmetic and logical handlers gives other numbers.

#include "emulator/cpu/tests/BcdCrcExpected.h"
#include "emulator/cpu/tests/CpuHarness.h"

namespace KMRD::test {
namespace {

class BcdCrcFixture : public CpuHarness {
protected:
    void SetUp() override {
        CpuHarness::SetUp();
#define KMRD_INSTALL(op) install(0x##op, &CPU::do##op);
        KMRD_FOR_EACH_OPCODE(KMRD_INSTALL)
#undef KMRD_INSTALL
    }

    void run() {
        ASSERT_TRUE(loadFixture(FIXTURE_BCDCRC_BIN));
        const StopResult result = runUntilStop(2'000'000);
        ASSERT_TRUE(result.stopped) << result.error << " after " << result.steps << " steps at $" << std::hex << result.pc;
    }
    uint16_t word(uint32_t offset) { return uint16_t(sys->workRam[offset] | sys->workRam[offset + 1] << 8); }
};

TEST_F(BcdCrcFixture, ResultsMatchTheHostComputation) {
    run();
    bcdcrc::expectResults(sys->workRam + 0x100);
}

// ORA in place of ADC, SBC and EOR (same operand lengths) stands for a stub core.
TEST_F(BcdCrcFixture, StubArithmeticGivesOtherNumbers) {
    for (uint8_t op : {0x69, 0x6D, 0x7F, 0xE9, 0xED, 0x49, 0x4D, 0x5F}) {
        const uint8_t ora = uint8_t(op & 0x1F);
        install(op, CPU::s_opcodeDispatch[ora]);
    }
    run();
    const bcdcrc::Expected e = bcdcrc::expected();
    EXPECT_NE(sys->workRam[0x100], e.sum8);
    EXPECT_NE(word(0x102), e.sum16);
    EXPECT_NE(word(0x104), e.difference16);
    EXPECT_NE(word(0x106), e.crcMsbFirst);
    EXPECT_NE(word(0x10A), e.crcReflected);
}

}  // namespace
}  // namespace KMRD::test
