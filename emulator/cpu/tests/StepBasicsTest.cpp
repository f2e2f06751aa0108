#include "emulator/cpu/tests/TestSystem.h"

namespace KMRD {
// Test handlers are per-title instances for title 0, which no real title uses.
template <>
void CPU65816<System>::doEA<0u>() {
    workByte = uint8_t(workByte + 1);
}
}  // namespace KMRD

namespace KMRD::test {
namespace {

using StepBasics = SystemTest;

TEST_F(StepBasics, FetchesChargesAdvancesAndDispatches) {
    install(0xEA, &CPU65816<System>::doEA<0u>);
    sys->workRam[0x0100] = 0xEA;
    sys->programCounter = 0x7E0100;
    sys->step();
    EXPECT_EQ(sys->workByte, 1);
    EXPECT_EQ(sys->programCounter, 0x7E0101u);
    EXPECT_EQ(sys->cycles, kAccessSlow);
}

TEST_F(StepBasics, GetPPacksAndSetPUnpacks) {
    sys->flagE = 1;
    sys->setP(0x00);
    EXPECT_EQ(sys->pCache, 0x30);
    EXPECT_EQ(sys->flagM, 0);
    EXPECT_EQ(sys->flagX, 0);
    sys->flagC = 1;
    sys->pStale = 1;
    EXPECT_EQ(sys->getP(), 0x31);
}

}  // namespace
}  // namespace KMRD::test
