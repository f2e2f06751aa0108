// The accelerator's program at the hook addresses $00:89FE and $00:8C2C (tests/programs/kx1_hooks.s)
// as title 4255, whose loop waits out the polling and clears the window in one step, and as title
// 4000, whose accelerator runs both itself: the same window bytes either way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

struct HooksRun {
    uint16_t passes;
    uint8_t slowLoopRan;
    std::vector<uint8_t> window;
};

::testing::AssertionResult runHooksProgram(uint16_t title, HooksRun& run) {
    testing::TestConsole console;
    const LoadSettings settings = testing::loadSettingsFor({.titleNumber = title, .chipKind = 6});
    if (!console.loadFile(PROGRAM_KX1_HOOKS_BIN, settings)) return ::testing::AssertionFailure() << console.error();
    System& s = console.system();
    for (int frame = 0; frame < 600 && s.workRam[kProgramDoneMarker] != kProgramDone; ++frame) s.runFrame();
    if (s.workRam[kProgramDoneMarker] != kProgramDone)
        return ::testing::AssertionFailure() << "title " << title << ": the program did not finish";
    const KX1& k = s.kx1;
    run.passes = uint16_t(k.iram[0x20] | k.iram[0x21] << 8);
    run.slowLoopRan = k.iram[0x30];
    run.window.assign(k.bwram, k.bwram + 0x2000);
    return ::testing::AssertionSuccess();
}

TEST(Kx1HooksProgram, HookedTitleWaitsAndClearsInOneStep) {
    HooksRun hooked, plain;
    ASSERT_TRUE(runHooksProgram(4255, hooked));
    ASSERT_TRUE(runHooksProgram(4000, plain));

    EXPECT_EQ(hooked.passes, 0) << "the Wait hook keeps the polling loop from running";
    EXPECT_EQ(hooked.slowLoopRan, 0) << "the window clear was done by the hook";
    EXPECT_GT(plain.passes, 1000) << "the plain loop polls all through the main CPU's delay";
    EXPECT_EQ(plain.slowLoopRan, 1);

    std::vector<uint8_t> expected(0x2000, 0x00);
    std::fill(expected.begin() + 0x1F00, expected.end(), uint8_t(0xFF));
    EXPECT_EQ(hooked.window, expected);
    EXPECT_EQ(plain.window, expected);
}

}  // namespace
}  // namespace KMRD::test
