// The main CPU's bcdcrc fixture built for the accelerator (emulator/cpu/tests/fixtures/bcdcrc.s with KX1
// defined): its loops, decimal sums, CRCs and TSB/TRB run through the accelerator's real bus into
// BW-RAM and must leave exactly the values the main CPU's run is held to.

#include <gtest/gtest.h>

#include "emulator/accelerator/tests/Kx1TestSystem.h"
#include "emulator/cpu/tests/BcdCrcExpected.h"

namespace KMRD::test {
namespace {

TEST(Kx1BcdCrc, AcceleratorLeavesTheMainCpuResults) {
    testing::TestConsole console;
    ASSERT_TRUE(runAcceleratorProgram(console, PROGRAM_BCDCRC_KX1_BIN));
    ASSERT_EQ(console.system().kx1.held, 1) << "the accelerator ends holding itself";
    bcdcrc::expectResults(console.system().kx1.bwram + 0x100);
}

}  // namespace
}  // namespace KMRD::test
