// Family 4206: the flash code, its timer and the hold flag set and cleared at the game's instructions.

#include <gtest/gtest.h>

#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace {

using test::kM8;

// A flash in progress (code $1201, timer 16, hold flag 1), so that the clearing cases have nonzero
// values to clear.
void flashRunning4206(System& sys) {
    sys.titleHooks.t4206_flashCode = 0x1201;
    sys.titleHooks.t4206_flashTimer = 16;
    sys.titleHooks.t4206_holdFlag = 1;
}

// Builds the expected hook values in the order code, timer, hold. Each case checks all three
// fields, so an unintended change to any of them shows.
std::vector<HookValue> flashState4206(int64_t code, int64_t timer, int64_t hold) {
    return {KMRD_HOOK_FIELD(t4206_flashCode, code), KMRD_HOOK_FIELD(t4206_flashTimer, timer),
            KMRD_HOOK_FIELD(t4206_holdFlag, hold)};
}

// REP #$30 at `at` with A = $0012, the pointer at work RAM $0080 and Y (8-bit A, 16-bit index before).
TitleCase rep4206(const char* name, uint16_t title, uint32_t at, std::vector<uint8_t> pointer, uint16_t y,
                  std::vector<HookValue> after) {
    // REP #$30 clears M and X, so P goes from kM8 to 0. The three pointer bytes at $0080 are low,
    // high, bank, and the hold cases add Y to them as a full 24-bit sum. $00:1B80 + $000D =
    // $001B8D sets the hold, but $00:FFFF + $1B8E = $011B8D does not, because the carry into the
    // bank byte is kept.
    return {.name = name,
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xC2, 0x30}}},
            .before = {.a = 0x0012, .y = y, .pc = at, .p = kM8},
            .workRam = {{0x0080, std::move(pointer)}},
            .expect = {.pc = (at + 2) & 0xFFFFFF, .p = 0},
            .hooks = std::move(after)};
}

// CLC at `at`, from a running flash.
TitleCase clc4206(const char* name, uint16_t title, uint32_t at, std::vector<HookValue> after) {
    // CLC from a set carry, so P ends at 0 while the hook fields show whether the site clears the
    // running flash.
    return {.name = name,
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x18}}},
            .before = {.pc = at, .p = test::kFlagC},
            .prepare = flashRunning4206,
            .expect = {.pc = (at + 1) & 0xFFFFFF, .p = 0},
            .hooks = std::move(after)};
}

// LDA #0 (8-bit) at `at`, from a running flash.
TitleCase lda4206(const char* name, uint16_t title, uint32_t at, int64_t codeAfter) {
    // LDA #0 in 8-bit mode sets Z. Only the flash code is checked here: the flashOff site turns
    // the running $1201 into $1200.
    return {.name = name,
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xA9, 0x00}}},
            .before = {.a = 0x0012, .pc = at, .p = kM8},
            .prepare = flashRunning4206,
            .expect = {.a = 0x0000, .pc = (at + 2) & 0xFFFFFF, .p = kM8 | test::kFlagZ},
            .hooks = {KMRD_HOOK_FIELD(t4206_flashCode, codeAfter)}};
}

// RTS at `at` to $xx:2345 of its bank, from a running flash.
TitleCase rts4206(const char* name, uint16_t title, uint32_t at, int64_t holdAfter) {
    // The stack at $01F1 holds $2344, and RTS pulls it and adds 1, giving $2345 in the bank of
    // `at`; S goes from $01F0 to $01F2. The code and timer stay at the running $1201 and 16 in
    // every case, so only the hold flag can differ.
    return {.name = name,
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x60}}},
            .before = {.s = 0x01F0, .pc = at},
            .workRam = {{0x01F1, {0x44, 0x23}}},
            .prepare = flashRunning4206,
            .expect = {.s = 0x01F2, .pc = (at & 0xFF0000) | 0x2345},
            .hooks = flashState4206(0x1201, 16, holdAfter)};
}

// The pointer $00:1B80 laid out low byte first, then high byte, then bank.
const std::vector<uint8_t> kPointer001B80For4206 = {0x80, 0x1B, 0x00};

// The cases mix titles 4206, 4207 and 4208. The JML row runs under 4208 at 4206's clearAll
// address. The 4207 rows check that 4206's addresses have no effect there and that 4207's own
// sites act as 4206's do.
TEST(Family4206, Cases) {
    std::vector<TitleCase> cases = {
        rep4206("REP at flashOn, A $0012: code $1201", 4206, 0xC2E216, {}, 0, flashState4206(0x1201, 0, 0)),
        lda4206("LDA # at flashOff after it: code $1200", 4206, 0xC2E866, 0x1200),
        rep4206("REP at flashOn in the mirror bank $42 (24-bit form): nothing", 4206, 0x42E216, {}, 0,
                flashState4206(0, 0, 0)),
        rep4206("pointer $00:1B80 + Y $000D: hold", 4206, 0xC4DE98, kPointer001B80For4206, 0x000D, flashState4206(0, 0, 1)),
        rep4206("pointer $7E:1B80 + Y $000D: no hold", 4206, 0xC4DE98, {0x80, 0x1B, 0x7E}, 0x000D,
                flashState4206(0, 0, 0)),
        rep4206("pointer $00:1B80 + Y $000C: no hold", 4206, 0xC4DE98, kPointer001B80For4206, 0x000C,
                flashState4206(0, 0, 0)),
        rep4206("pointer $00:FFFF + Y $1B8E: the sum is not cut to 16 bits", 4206, 0xC4DE98, {0xFF, 0xFF, 0x00},
                0x1B8E, flashState4206(0, 0, 0)),
        clc4206("CLC at clearAll: all cleared", 4206, 0x008141, flashState4206(0, 0, 0)),
        clc4206("CLC elsewhere: kept", 4206, 0x008142, flashState4206(0x1201, 16, 1)),
        {.name = "JML at clearAll: all cleared",
         .title = 4208,
         .map = TitleMap::Mapping21,
         .code = {{0x008141, {0x5C, 0x00, 0x90, 0x00}}},
         .before = {.pc = 0x008141},
         .prepare = flashRunning4206,
         .expect = {.pc = 0x009000},
         .hooks = flashState4206(0, 0, 0)},
        rts4206("RTS at holdOff: the hold flag alone cleared", 4206, 0xC10300, 0),
        rts4206("RTS elsewhere: kept", 4206, 0xC10301, 1),
        // Title 4207 at its own addresses, and at 4206's.
        rep4206("4207: REP at flashOn", 4207, 0xC2E16B, {}, 0, flashState4206(0x1201, 0, 0)),
        lda4206("4207: LDA # at flashOff", 4207, 0xC2E77B, 0x1200),
        rep4206("4207: pointer $00:1A80 + Y 5", 4207, 0xC4B0A9, {0x80, 0x1A, 0x00}, 0x0005, flashState4206(0, 0, 1)),
        rep4206("4207: 4206's pointer at 4206's address: nothing", 4207, 0xC4DE98, kPointer001B80For4206, 0x000D,
                flashState4206(0, 0, 0)),
        clc4206("4207: CLC at clearAll", 4207, 0x008143, flashState4206(0, 0, 0)),
        clc4206("4207: CLC at 4206's clearAll: kept", 4207, 0x008141, flashState4206(0x1201, 16, 1)),
        rts4206("4207: RTS at holdOff", 4207, 0xC10503, 0),
    };
    // Each case starts from its own machine state, so the cases are independent of their order.
    runTitleCases(cases);
}

// Checks the variants of all three titles of the family against the default handlers away from
// their triggers.
TEST(Family4206, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4206, 4207, 4208}); }

}  // namespace
}  // namespace KMRD::testing
