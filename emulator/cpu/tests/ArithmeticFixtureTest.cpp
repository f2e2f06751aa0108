// The bcdcrc fixture: decimal running sums of a BCD table at 8 and 16 bits and CRCs of a data
// table computed by the emulated CPU with the default handlers, compared with values computed
// here in plain integers. A core with stub arithmetic and logical handlers gives other numbers.

#include "emulator/cpu/tests/CpuHarness.h"

namespace KMRD::test {
namespace {

uint8_t bcdEntry(int i) {
    const int v = (i * 37 + 13) % 100;
    return uint8_t(v / 10 * 16 + v % 10);
}
int decimalValue(uint32_t bcd) {
    int value = 0, place = 1;
    for (; bcd; bcd >>= 4, place *= 10) value += int(bcd & 0xF) * place;
    return value;
}
uint32_t toBcd(int value) {
    uint32_t bcd = 0;
    for (int shift = 0; value; value /= 10, shift += 4) bcd |= uint32_t(value % 10) << shift;
    return bcd;
}
uint8_t dataEntry(int i) { return uint8_t(i * 73 + 41 + (i >> 2) * 5); }

struct Expected {
    uint8_t sum8, carries;
    uint16_t sum16, difference16, crcMsbFirst, crcReflected;
    uint8_t bitsSeen, bitsNever;
    uint16_t rotateSum;
};

Expected expected() {
    Expected e{};
    int sum8 = 0, carries = 0, sum16 = 0;
    for (int i = 0; i < 64; ++i) {
        sum8 += decimalValue(bcdEntry(i));
        if (sum8 >= 100) {
            sum8 -= 100;
            ++carries;
        }
        sum16 += decimalValue(bcdEntry(i));
    }
    e.sum8 = uint8_t(toBcd(sum8));
    e.carries = uint8_t(carries);
    e.sum16 = uint16_t(toBcd(sum16));
    e.difference16 = uint16_t(toBcd(9999 - sum16));
    uint32_t crc = 0xFFFF, reflected = 0, rotate = 0, seen = 0;
    for (int i = 0; i < 256; ++i) {
        const uint8_t b = dataEntry(i);
        crc ^= uint32_t(b) << 8;
        reflected ^= b;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
            reflected = (reflected & 1) ? (reflected >> 1) ^ 0xA001 : reflected >> 1;
        }
        rotate = (((rotate << 1) | (rotate >> 15)) & 0xFFFF) ^ b;
        seen |= b;
    }
    e.crcMsbFirst = uint16_t(crc);
    e.crcReflected = uint16_t(reflected);
    e.bitsSeen = uint8_t(seen);
    e.bitsNever = uint8_t(~seen);
    e.rotateSum = uint16_t(rotate);
    return e;
}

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
    const Expected e = expected();
    EXPECT_EQ(sys->workRam[0x100], e.sum8) << "8-bit decimal sum";
    EXPECT_EQ(sys->workRam[0x101], e.carries) << "decimal carries";
    EXPECT_EQ(word(0x102), e.sum16) << "16-bit decimal sum";
    EXPECT_EQ(word(0x104), e.difference16) << "16-bit decimal difference";
    EXPECT_EQ(word(0x106), e.crcMsbFirst) << "CRC-16 with ASL";
    EXPECT_EQ(word(0x108), e.crcMsbFirst) << "CRC-16 with BIT and ROL";
    EXPECT_EQ(word(0x10A), e.crcReflected) << "reflected CRC-16 with LSR";
    EXPECT_EQ(sys->workRam[0x10C], e.bitsSeen) << "TSB";
    EXPECT_EQ(sys->workRam[0x10D], e.bitsNever) << "TRB";
    EXPECT_EQ(word(0x10E), e.rotateSum) << "ROL A checksum";
}

// ORA in place of ADC, SBC and EOR (same operand lengths) stands for a stub core.
TEST_F(BcdCrcFixture, StubArithmeticGivesOtherNumbers) {
    for (uint8_t op : {0x69, 0x6D, 0x7F, 0xE9, 0xED, 0x49, 0x4D, 0x5F}) {
        const uint8_t ora = uint8_t(op & 0x1F);
        install(op, CPU::s_opcodeDispatch[ora]);
    }
    run();
    const Expected e = expected();
    EXPECT_NE(sys->workRam[0x100], e.sum8);
    EXPECT_NE(word(0x102), e.sum16);
    EXPECT_NE(word(0x104), e.difference16);
    EXPECT_NE(word(0x106), e.crcMsbFirst);
    EXPECT_NE(word(0x10A), e.crcReflected);
}

}  // namespace
}  // namespace KMRD::test
