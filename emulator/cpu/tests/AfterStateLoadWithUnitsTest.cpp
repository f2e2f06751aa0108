// The rebuild after a state load with the real picture and audio units: the audio read index, the
// pad registers through the controller or the bus, and the clear-output hook.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/stubs/ScriptedController.h"

namespace KMRD::test {
namespace {

using testing::TestConsole;
using testing::loadSettingsFor;

int g_clearOutputCalls = 0;

class AfterStateLoadWithUnits : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(console.loadFile(FIXTURE_FRAME_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
        console.emulator().controller = &controller;
        savedHook = System::s_clearOutputHook;
    }
    void TearDown() override {
        System::s_clearOutputHook = savedHook;
        console.emulator().controller = nullptr;
    }

    TestConsole console;
    fakes::ScriptedController controller;
    void (*savedHook)() = nullptr;
};

// An odd read index moves to the next even position, wrapping at 32,768; an even one stays.
TEST_F(AfterStateLoadWithUnits, AudioReadIndexStep) {
    System& sys = console.system();
    const uint16_t cases[][2] = {{7, 8}, {8, 8}, {0, 0}, {32767, 0}};
    for (const auto& c : cases) {
        sys.audio.dsp.ringRead = c[0];
        sys.afterStateLoad(1, 1);
        EXPECT_EQ(sys.audio.dsp.ringRead, c[1]) << c[0];
    }
}

// A restored main-CPU window goes back onto the 8 KiB block of BW-RAM it lies in; one past the buffer's
// end (a pointer a state may hold) wraps to the start.
TEST_F(AfterStateLoadWithUnits, MainCpuWindowBackOntoBwram) {
    System& sys = console.system();
    sys.kx1.bwramMask = 0x7FFF;  // 32 KiB
    const uint32_t cases[][2] = {{0x2000, 0x2000}, {0x3FFF, 0x2000}, {0x9000, 0x0000},
                                 {System::kCartridgeRamCapacity, 0x0000}};
    for (const auto& c : cases) {
        sys.kx1.cpuWindow = sys.kx1.bwram + c[0];
        sys.afterStateLoad(0, 1);
        EXPECT_EQ(sys.kx1.cpuWindow - sys.kx1.bwram, c[1]) << std::hex << c[0];
    }
}

// Direct: the stored values to the controller as they stand. Through the bus: $4200 rebuilt from the
// enables (NMI and pad read: 0x81), $4201 from the I/O port byte, each write charged its access time.
TEST_F(AfterStateLoadWithUnits, PadRegistersThroughTheControllerOrTheBus) {
    System& sys = console.system();
    sys.last4016 = 1;
    sys.last4200 = 0x31;
    sys.last4201 = 0xFF;
    controller.calls.clear();
    sys.restorePadRegisters(1);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"write4016(1)", "write4200(49)", "write4201(255)"}));

    sys.nmiEnable = 1;
    sys.vTimerIrqEnable = sys.hTimerIrqEnable = 0;
    sys.autoJoypadEnable = 1;
    sys.ioPort = 0x40;
    const int64_t cycles = sys.cycles;
    controller.calls.clear();
    sys.restorePadRegisters(0);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"write4016(1)", "write4200(129)", "write4201(64)"}));
    EXPECT_EQ(sys.last4200, 0x81);
    EXPECT_EQ(sys.last4201, 0x40);
    EXPECT_GT(sys.cycles, cycles);
}

// afterStateLoad passes padDirect on and ends with the clear-output hook when one is set.
TEST_F(AfterStateLoadWithUnits, PadsAndClearOutputHook) {
    System& sys = console.system();
    sys.last4016 = 0;
    sys.last4200 = 0x80;
    sys.last4201 = 0;
    System::s_clearOutputHook = [] { ++g_clearOutputCalls; };
    g_clearOutputCalls = 0;
    controller.calls.clear();
    sys.afterStateLoad(0, 1);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"write4016(0)", "write4200(128)", "write4201(0)"}));
    EXPECT_EQ(g_clearOutputCalls, 1);

    System::s_clearOutputHook = nullptr;
    sys.afterStateLoad(1, 0);  // no hook: nothing to call
    EXPECT_EQ(g_clearOutputCalls, 1);
}

}  // namespace
}  // namespace KMRD::test
