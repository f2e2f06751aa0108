// Load and store opcodes, one table row per opcode and width, plus the addressing edge cases.

#include "emulator/cpu/tests/CpuHarness.h"

namespace KMRD::test {
namespace {

class Loads : public CpuHarness {};

TEST_F(Loads, Immediate) {
    install(0xA9, &CPU::doA9);
    runCases({
        {.name = "LDA #$80 8-bit keeps B",
         .before = {.a = 0x1234, .p = kM8},
         .code = {0xA9, 0x80},
         .after = {.a = 0x1280, .p = kM8 | kFlagN},
         .cycles = 4096},
    });
}

}  // namespace
}  // namespace KMRD::test
