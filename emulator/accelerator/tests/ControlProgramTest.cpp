// A main-CPU program drives the accelerator through the register block: release and hold, an NMI
// entered while held, messages both ways and the accelerator's IRQ to the main CPU
// (tests/programs/kx1_control.s, whose header comment gives the expected bytes).

#include <gtest/gtest.h>

#include <vector>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

constexpr uint32_t kControlResults = 0x0F00;

TEST(Kx1Control, MainCpuHoldsReleasesAndInterruptsTheAccelerator) {
    testing::TestConsole console;
    ASSERT_TRUE(runAcceleratorProgram(console, PROGRAM_KX1_CONTROL_BIN));
    System& s = console.system();

    const std::vector<uint8_t> expected = {
        0x34, 0x02, 0x30,  // pushed by the NMI entry: P, then the held address $3002
        0x10,              // $2301: the NMI request's status bit
        0x15, 0x05,        // the message from $2200, then $220B clearing the NMI bit
        0x85, 0x05,        // $2300 in the first IRQ handler and after it
        0x83, 0x03,        // the same for the second
        0x02,              // IRQs counted
    };
    const std::vector<uint8_t> results(s.workRam + kControlResults, s.workRam + kControlResults + expected.size());
    EXPECT_EQ(results, expected);

    const KX1& k = s.kx1;
    EXPECT_EQ(k.held, 1);
    EXPECT_EQ(k.pc, 0x3456) << "the NMI vector";
    EXPECT_EQ(k.s, 0x01FC);
}

}  // namespace
}  // namespace KMRD::test
