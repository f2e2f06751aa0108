// Operand fetches, pointer loads and the stack: wraps, charges and the open-bus latch.

#include <gtest/gtest.h>

#include "emulator/cpu/tests/TestSystem.h"

namespace KMRD::test {
namespace {

// Work RAM is filled with i × 5 + 1, so neighbouring bytes always differ. Cycles and open bus
// start at 0, so any latched byte or charged access shows.
class CpuOperations : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        mapImage();
        for (uint32_t i = 0; i < sizeof sys->workRam; ++i) sys->workRam[i] = uint8_t(i * 5 + 1);
        sys->cycles = 0;
        sys->openBus = 0;
    }
    // Reads the image directly, not through the bus, so the expected values cost no cycles.
    uint8_t rom(uint32_t offset) const { return image[offset]; }
};

// $80:FFFF reads image offset 0x7FFF, and the program counter carries into bank $81. The plain
// fetch leaves open bus alone, while the Latch variant stores the byte it read.
TEST_F(CpuOperations, Fetch8AtTheBankEndCarriesIntoTheNextBank) {
    sys->programCounter = 0x80FFFF;
    EXPECT_EQ(sys->fetch8(), rom(0x7FFF));
    EXPECT_EQ(sys->programCounter, 0x810000u);
    EXPECT_EQ(sys->cycles, kAccessSlow);
    EXPECT_EQ(sys->openBus, 0);
    sys->programCounter = 0x7E0010;
    EXPECT_EQ(sys->fetch8Latch(), sys->workRam[0x10]);
    EXPECT_EQ(sys->openBus, sys->workRam[0x10]);
}

TEST_F(CpuOperations, Fetch16TakesTheHighByteFromTheNextBank) {
    sys->programCounter = 0x7EFFFF;
    // Page $7E:F000 is given an access time of 900, so two fetches cost 1800. The high byte comes
    // from $7F:0000, work RAM byte 0x10000.
    sys->pages.accessTime[0x7EF] = 900;
    EXPECT_EQ(sys->fetch16Latch(), uint16_t(sys->workRam[0xFFFF] | sys->workRam[0x10000] << 8));
    EXPECT_EQ(sys->programCounter, 0x7F0001u);
    EXPECT_EQ(sys->cycles, 1800);
    EXPECT_EQ(sys->openBus, sys->workRam[0x10000]);
}

// The third operand byte comes from $00:0000, wrapping inside bank 0, yet the program counter
// still advances to $01:0001.
TEST_F(CpuOperations, Fetch24WrapsItsBytesInsideTheBankButCarriesThePc) {
    sys->programCounter = 0x00FFFE;
    const uint32_t value = sys->fetch24Latch();
    EXPECT_EQ(value, uint32_t(rom(0x7FFE) | rom(0x7FFF) << 8 | sys->workRam[0] << 16));
    EXPECT_EQ(sys->programCounter, 0x010001u);
    EXPECT_EQ(sys->cycles, 3 * kAccessSlow);
    EXPECT_EQ(sys->openBus, sys->workRam[0]);
}

TEST_F(CpuOperations, Load16ChargesTwoAccessesAndLatchesTheHighByte) {
    sys->pages.accessTime[0x7E1] = 333;
    EXPECT_EQ(sys->load16(0x7E1000), uint16_t(sys->workRam[0x1000] | sys->workRam[0x1001] << 8));
    EXPECT_EQ(sys->cycles, 666);
    EXPECT_EQ(sys->openBus, sys->workRam[0x1001]);
}

TEST_F(CpuOperations, Load24WrapsInsideBankZero) {
    // $00:FFFF is ROM; $00:0000 and $00:0001 work RAM.
    EXPECT_EQ(sys->load24(0xFFFF), uint32_t(rom(0x7FFF) | sys->workRam[0] << 8 | sys->workRam[1] << 16));
    EXPECT_EQ(sys->cycles, 3 * kAccessSlow);
    EXPECT_EQ(sys->openBus, sys->workRam[1]);
}

// In emulation mode the high byte goes to $0100 and the low byte to $00FF, outside page one. S is
// then put back into page one: 0x0100 − 2 becomes 0x01FE.
TEST_F(CpuOperations, Push16InEmulationModeKeepsSInPageOne) {
    sys->flagE = 1;
    sys->s = 0x0100;
    sys->push16(0xA1B2);
    EXPECT_EQ(sys->workRam[0x0100], 0xA1);
    EXPECT_EQ(sys->workRam[0x00FF], 0xB2);
    EXPECT_EQ(sys->s, 0x01FE);
    EXPECT_EQ(sys->cycles, 2 * kAccessSlow);
}

// The high byte is read from $0200, outside page one, and S then wraps to $0100.
TEST_F(CpuOperations, Pull16InEmulationModeReadsPastPageOneThenWraps) {
    sys->flagE = 1;
    sys->s = 0x01FE;
    EXPECT_EQ(sys->pull16(), uint16_t(sys->workRam[0x01FF] | sys->workRam[0x0200] << 8));
    EXPECT_EQ(sys->s, 0x0100);
    EXPECT_EQ(sys->cycles, 2 * kAccessSlow);
}

// pull8 reads $0200, and S stays 0x0200 rather than wrapping.
TEST_F(CpuOperations, Pull8AppliesNoEmulationRule) {
    sys->flagE = 1;
    sys->s = 0x01FF;
    EXPECT_EQ(sys->pull8(), sys->workRam[0x0200]);
    EXPECT_EQ(sys->s, 0x0200);
}

TEST_F(CpuOperations, Push24AndPull24RoundTripInNativeMode) {
    sys->flagE = 0;
    sys->s = 0x1FFF;
    sys->push24(0x123456);
    EXPECT_EQ(sys->workRam[0x1FFF], 0x12);
    EXPECT_EQ(sys->workRam[0x1FFE], 0x34);
    EXPECT_EQ(sys->workRam[0x1FFD], 0x56);
    EXPECT_EQ(sys->s, 0x1FFC);
    EXPECT_EQ(sys->pull24(), 0x123456u);
    EXPECT_EQ(sys->s, 0x1FFF);
}

// The bank byte goes to $0100, after which S wraps to $01FF for the two address bytes.
TEST_F(CpuOperations, Push24InEmulationModeWrapsAfterTheBankByte) {
    sys->flagE = 1;
    sys->s = 0x0100;
    sys->push24(0x7E1234);
    EXPECT_EQ(sys->workRam[0x0100], 0x7E);
    EXPECT_EQ(sys->workRam[0x01FF], 0x12);
    EXPECT_EQ(sys->workRam[0x01FE], 0x34);
    EXPECT_EQ(sys->s, 0x01FD);
}

// While DMA is active a push still writes memory but charges no cycles.
TEST_F(CpuOperations, PushesChargeNothingWhileDmaIsActive) {
    sys->dmaActive = 1;
    sys->s = 0x0300;
    sys->push16(0x1234);
    EXPECT_EQ(sys->cycles, 0);
    EXPECT_EQ(sys->workRam[0x0300], 0x12);
}

}  // namespace
}  // namespace KMRD::test
