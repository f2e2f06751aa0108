/*
 * Checks the System bus at its simplest: work RAM reached from several banks, a write's charge
 * against no charge for a read, and picture-unit registers going to the fake unit's log.
 */
#include "emulator/cpu/tests/TestSystem.h"

namespace KMRD::test {
namespace {

using BusBasics = SystemTest;

TEST_F(BusBasics, WorkRamIsSharedBetweenLowBanksAndBank7E) {
    sys->write8(0x00, 0x1234, 0xAB);
    EXPECT_EQ(sys->read8(0x7E, 0x1234), 0xAB);
    EXPECT_EQ(sys->read8(0x80, 0x1234), 0xAB);
    EXPECT_EQ(sys->workRam[0x1234], 0xAB);
    // Offset $0001 in bank $7F lands at workRam[$10001], in the second 64 KiB of work RAM.
    sys->write8(0x7F, 0x0001, 0x55);
    EXPECT_EQ(sys->workRam[0x10001], 0x55);
}

TEST_F(BusBasics, WriteChargesThePageTimeAndReadChargesNothing) {
    // Zeroing the counter first isolates the charge of this single write.
    sys->cycles = 0;
    sys->write8(0x7E, 0x0000, 1);
    EXPECT_EQ(sys->cycles, kAccessSlow);
    (void)sys->read8(0x7E, 0x0000);
    EXPECT_EQ(sys->cycles, kAccessSlow);
}

TEST_F(BusBasics, PictureUnitPageReachesTheFake) {
    // The responder echoes the address's low byte, so reading $2137 gives $37.
    fakes::FakeLog::responder = [](fakes::Unit, uint16_t address) { return uint8_t(address); };
    EXPECT_EQ(sys->read8(0x00, 0x2137), 0x37);
    sys->write8(0x80, 0x2100, 0x0F);
    ASSERT_EQ(fakes::FakeLog::accesses.size(), 2u);
    EXPECT_EQ(fakes::FakeLog::accesses[1], (fakes::Access{fakes::Unit::PictureUnit, true, 0x2100, 0x0F}));
}

}  // namespace
}  // namespace KMRD::test
