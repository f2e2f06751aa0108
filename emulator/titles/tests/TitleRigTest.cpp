// The title rig that the families' tests stand on: its pokes reach the machine through the ports
// without moving its timing, and its steps go through the title's step slot.

#include <gtest/gtest.h>

#include "base/tests/ProgramFolder.h"
#include "emulator/cpu/TitleTable.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/TitleRig.h"

namespace KMRD {
namespace {

int g_titleSteps = 0;

struct CountingStep : CPU {
    void step4265() {
        ++g_titleSteps;
        CPU::step();
    }
};

class TitleRigTest : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

TEST_F(TitleRigTest, PokesReachTheMachineWithoutMovingItsTiming) {
    testing::TitleRig rig(zund::besideProgram(TRIGGERS_LOROM_BIN), {.titleNumber = 4124});
    ASSERT_TRUE(rig.loaded()) << rig.error();
    System& sys = rig.system();
    const int32_t cycles = sys.cycles;

    const uint16_t words[] = {0x1234, 0xABCD, 0x0F0F};
    rig.pokeVram(0x7FFE, words);  // the last two words, then the address wraps to word 0
    const uint16_t colours[] = {0x7FFF, 0x001F};
    rig.pokeCgram(255, colours);  // colour 255, then colour 0
    const uint8_t bytes[] = {0x5A, 0xA5};
    rig.pokeWorkRam(0x1FFFF, bytes);  // the last byte of bank $7F, then the first of bank $7E
    rig.writeRegister(0x0123, 0x77);   // low work RAM through the bus

    EXPECT_EQ(rig.vramWord(0x7FFE), 0x1234);
    EXPECT_EQ(rig.vramWord(0x7FFF), 0xABCD);
    EXPECT_EQ(rig.vramWord(0x0000), 0x0F0F);
    EXPECT_EQ(rig.cgram(255), 0x7FFF);
    EXPECT_EQ(rig.cgram(0), 0x001F);
    EXPECT_EQ(rig.workRam(0x1FFFF), 0x5A);
    EXPECT_EQ(rig.workRam(0x00000), 0xA5);
    EXPECT_EQ(rig.workRam(0x00123), 0x77);
    EXPECT_EQ(sys.cycles, cycles);
}

TEST_F(TitleRigTest, StepsGoThroughTheTitlesStepSlot) {
    // Title 4265 has a step function of its own and no opcode variant.
    testing::TitleRig rig(zund::besideProgram(TRIGGERS_LOROM_BIN), {.titleNumber = 4265});
    ASSERT_TRUE(rig.loaded()) << rig.error();
    ASSERT_TRUE(registerTitleStep(4265, static_cast<CpuHandler>(&CountingStep::step4265)));
    rig.reset();
    g_titleSteps = 0;
    const uint32_t start = rig.cpu().programCounter;
    rig.runSteps(3);  // SEI, CLC, XCE
    EXPECT_EQ(g_titleSteps, 3);
    EXPECT_EQ(rig.cpu().programCounter, start + 3);
}

}  // namespace
}  // namespace KMRD
