// Title 4196: the four instructions that set the flash level.

#include <gtest/gtest.h>

#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace {

using test::kFlagC;
using test::kFlagN;
using test::kM8;

// Sets the flash level to 8 before the case runs, so that the XCE cases can show it brought back
// to 0.
void flashLevel8For4196(System& sys) { sys.titleHooks.t4196_flashLevel = 8; }

// Each case runs one instruction of title 4196 and checks the flash level after it. XCE at
// $00:8005, or at its bank $80 mirror, drops a level of 8 to 0. The DEC and EOR sites set it to 8,
// and the instruction's own result on A, memory and flags is still checked. DEC A one byte past
// its site leaves the level at 0. In the first case, XCE swaps carry 1 into E and the old E of 0
// into carry, so P reads $30 with carry clear.
TEST(Family4196, Cases) {
    runTitleCases({
        {.name = "XCE at $00:8005: level 0",
         .title = 4196,
         .code = {{0x008005, {0xFB}}},
         .before = {.pc = 0x008005, .p = kFlagC},
         .prepare = flashLevel8For4196,
         .expect = {.pc = 0x008006, .p = 0x30, .e = 1},  // carry 1 into emulation, whose M and X read 1
         .hooks = {KMRD_HOOK_FIELD(t4196_flashLevel, 0)}},
        {.name = "XCE in the mirror bank $80 (23-bit form)",
         .title = 4196,
         .code = {{0x808005, {0xFB}}},
         .before = {.pc = 0x808005},
         .prepare = flashLevel8For4196,
         .expect = {.pc = 0x808006},
         .hooks = {KMRD_HOOK_FIELD(t4196_flashLevel, 0)}},
        {.name = "DEC $1000 at $01:B437: level 8",
         .title = 4196,
         .code = {{0x01B437, {0xCE, 0x00, 0x10}}},
         .before = {.pc = 0x01B437, .p = kM8},
         .workRam = {{0x1000, {0x05}}},
         .expect = {.pc = 0x01B43A},
         .memory = {{0x001000, {0x04}}},
         .hooks = {KMRD_HOOK_FIELD(t4196_flashLevel, 8)}},
        {.name = "DEC A at $00:DE6E: level 8",
         .title = 4196,
         .code = {{0x00DE6E, {0x3A}}},
         .before = {.a = 0x0003, .pc = 0x00DE6E},
         .expect = {.a = 0x0002, .pc = 0x00DE6F},
         .hooks = {KMRD_HOOK_FIELD(t4196_flashLevel, 8)}},
        {.name = "EOR #$80 at $06:A62A: level 8",
         .title = 4196,
         .code = {{0x06A62A, {0x49, 0x80}}},
         .before = {.a = 0x0001, .pc = 0x06A62A, .p = kM8},
         .expect = {.a = 0x0081, .pc = 0x06A62C, .p = kM8 | kFlagN},
         .hooks = {KMRD_HOOK_FIELD(t4196_flashLevel, 8)}},
        {.name = "DEC A elsewhere: level kept",
         .title = 4196,
         .code = {{0x00DE6F, {0x3A}}},
         .before = {.a = 0x0003, .pc = 0x00DE6F},
         .expect = {.a = 0x0002, .pc = 0x00DE70},
         .hooks = {KMRD_HOOK_FIELD(t4196_flashLevel, 0)}},
    });
}

// Runs title 4196's variant handlers against the default handlers away from their trigger
// addresses and expects the same results.
TEST(Family4196, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4196}); }

}  // namespace
}  // namespace KMRD::testing
