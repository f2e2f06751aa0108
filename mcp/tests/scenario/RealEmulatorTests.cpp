// A title whose Exec is the real launcher and emulator on a small test image: the machine sees the
// same states as with the scripted fake game that writes start and finish and ends by itself.
#include "Scenario.h"

namespace zund::tamsel::testing {
namespace {

struct EmulatorRunCase {
    const char* name;
    bool realEmulator;
};

class real_emulator : public Scenario, public ::testing::WithParamInterface<EmulatorRunCase> {};

TEST_P(real_emulator, RunsToItsFrameLimitAndReturnsToTheMenu) {
    if (GetParam().realEmulator)
        useRealEmulator(LOADCHECK_IMAGE);
    else
        gameScript("unblock;wait;start;finish;exit=0");
    menuScript("command=command = start-game|title_id=AB-12|display_mode=pixel-perfect|sram_filename=" +
                   path("sram") + "|save_time_filename=" + path("time") +
                   "|save_suspendpoint_filename=" + path("suspend") +
                   "|raw_options=-during-frames 300 -no-audio|;start;finish;exit=0",
               1);
    start();
    ASSERT_TRUE(waitForState(14, 2)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 19 21 13 14") << GetParam().name;
    EXPECT_EQ(menuDataReturnCode(), "0") << GetParam().name;
    EXPECT_TRUE(zombieChildren().empty());
}

INSTANTIATE_TEST_SUITE_P(Runs, real_emulator,
                         ::testing::Values(EmulatorRunCase{"FakeGame", false}, EmulatorRunCase{"RavikKmrd", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zund::tamsel::testing
