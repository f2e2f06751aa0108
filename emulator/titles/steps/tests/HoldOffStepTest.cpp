// The hold-off countdown of the titles that hold interrupts off by instructions, and title 4343's
// stack window.

#include "emulator/titles/steps/tests/StepRig.h"

namespace KMRD {
namespace {

using steptest::kNop;
using steptest::kPha;

// An NMI falls due as the cartridge's run of INX begins; 200 passes in the order of the run loops
// (interrupt check, then one instruction) run it to its STP, which runs itself again. The NMI handler
// stores X, the number of INX that ran before it, and stops there.
TEST(StepFunctions, HoldOffDelaysADueNmiByItsCount) {
    struct Row {
        const char* name;
        bool defaultStep;
        int32_t holdOff;
        bool nmiTaken;
        uint16_t x;
    };
    const Row rows[] = {
        {"title 4242's step, hold-off 3", false, 3, true, 3},
        {"title 4242's step, no hold-off", false, 0, true, 0},
        {"the default step never counts it", true, 3, false, 64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::TitleRig rig(zund::besideProgram(HOLDOFF_BIN), {.titleNumber = 4242});
        ASSERT_TRUE(rig.loaded()) << rig.error();
        System& sys = rig.system();
        if (row.defaultStep) sys.stepFunction = static_cast<CPU::Handler>(&CPU::step);

        steptest::readyAt(sys, 0x008100);
        sys.setP(0x04);  // 16-bit A and index
        sys.x = 0;
        sys.s = 0x1FFF;
        const uint8_t cleared[4] = {};
        rig.pokeWorkRam(0x10, cleared);
        sys.interruptHoldOff = row.holdOff;
        sys.interruptFlags |= steptest::kNmiPending;
        sys.nmiDelay = 1;

        for (int pass = 0; pass < 200; ++pass) {
            if (sys.interruptFlags) sys.tickInterrupts();
            rig.runSteps(1);
        }
        EXPECT_EQ(rig.workRamWord(0x10), row.nmiTaken ? 1 : 0);
        EXPECT_EQ(row.nmiTaken ? rig.workRamWord(0x12) : sys.x, row.x);
    }
}

// One instruction under title 4242 (hold-off length 6): the count runs down only from above 0, before
// the opcode is fetched, and an opcode read of $4214 sets the length again.
TEST(StepFunctions, HoldOffCountsDownOnlyFromAboveZero) {
    struct Row {
        uint32_t address;
        int32_t before;
        int32_t after;
    };
    const Row rows[] = {
        {0xC30000, 3, 2},
        {0xC30000, 1, 0},
        {0xC30000, 0, 0},
        {0xC30000, -3, -3},  // a restored negative value
        {0x004214, 3, 6},    // counted to 2, then the quotient read
    };
    auto rig = steptest::loadWatchedMap(4242);
    ASSERT_TRUE(rig->loaded()) << rig->error();
    System& sys = rig->system();
    steptest::placeAt(sys, 0xC30000, {kNop});
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << "$" << row.address << std::dec << ", from " << row.before);
        steptest::readyAt(sys, row.address);
        sys.quotient = kNop;  // what the opcode read of $4214 returns
        sys.interruptHoldOff = row.before;
        rig->runSteps(1);
        EXPECT_EQ(sys.interruptHoldOff, row.after);
        EXPECT_EQ(sys.programCounter, row.address + 1);
    }
}

// Title 4343: after an instruction that leaves S in $0BF7-$0BFD the hold-off is 2, whatever it was.
TEST(StepFunctions, Title4343StackWindowSetsTheHoldOff) {
    struct Row {
        uint16_t s;  // before an 8-bit PHA, which leaves S one lower
        int32_t before;
        int32_t after;
    };
    const Row rows[] = {
        {0x0BFB, 0, 2},  // leaves $0BFA
        {0x0BF7, 0, 0},  // leaves $0BF6
        {0x0BF8, 0, 2},  // leaves $0BF7, the first in the window
        {0x0BFE, 0, 2},  // leaves $0BFD, the last
        {0x0BFF, 0, 0},  // leaves $0BFE
        {0x0BF7, 7, 6},  // outside: only counted
        {0x0BFB, 7, 2},  // counted to 6, then set
    };
    auto rig = steptest::loadWatchedMap(4343);
    ASSERT_TRUE(rig->loaded()) << rig->error();
    System& sys = rig->system();
    steptest::placeAt(sys, 0xC30010, {kPha});
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << "S $" << row.s << std::dec << ", hold-off " << row.before);
        steptest::readyAt(sys, 0xC30010);
        sys.s = row.s;
        sys.interruptHoldOff = row.before;
        rig->runSteps(1);
        EXPECT_EQ(sys.s, uint16_t(row.s - 1));
        EXPECT_EQ(sys.interruptHoldOff, row.after);
    }
}

}  // namespace
}  // namespace KMRD
