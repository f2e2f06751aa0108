// Family 4346: the cycled colour written instead of the routine, the brightness table, and the grey
// palette made at the eleven fade calls instead of calling the game's routine.

#include <gtest/gtest.h>

#include <vector>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4346_tests {

using test::kM8;

// LDX #$1234 at $04:D0C4 (or `at`) with the phase byte $00E6; X holds $5555.
TitleCase cycle(const char* name, uint8_t phase, uint16_t colour, uint32_t at = 0x04D0C4) {
    return {.name = name,
            .title = 4346,
            .code = {{at, {0xA2, 0x34, 0x12}}},
            .before = {.x = 0x5555, .pc = at},
            .workRam = {{0x00E6, {phase}}},
            .expect = {.pc = 0x84D0DA},
            .cycles = 8 * 256,
            .expectCgram = {{127, {colour}}, {189, {colour}}},
            .hooks = {{"colour port address", [](const System& s) -> int64_t { return s.ppu.nCgramAddr; }, 380}}};
}

// STA $10 at $03:D3A3 with the byte $00D4.
TitleCase brightness(const char* name, uint8_t index, uint8_t value) {
    return {.name = name,
            .title = 4346,
            .code = {{0x03D3A3, {0x85, 0x10}}},
            .before = {.a = 0x00FF, .pc = 0x03D3A3, .p = kM8},
            .workRam = {{0x00D4, {index}}},
            .expect = {.a = value, .pc = 0x03D3A5},
            .memory = {{0x000010, {value}}}};
}

constexpr uint16_t kRed = 0x001F;

// JSL $058000 at `at` with palette colour 0 `first` and test colour 0 ($1374) `test`; $00E1 holds 1.
// Expected: palette colours 0 and 1 (black before).
TitleCase fade(const char* name, uint32_t at, uint16_t first, uint16_t test, uint16_t after0, uint16_t after1) {
    return {.name = name,
            .title = 4346,
            .code = {{at, {0x22, 0x00, 0x80, 0x05}}},
            .before = {.pc = at},
            .workRam = {{0x1352, {uint8_t(first), uint8_t(first >> 8)}},
                        {0x1374, {uint8_t(test), uint8_t(test >> 8)}},
                        {0x00E1, {0x01}}},
            .expect = {.s = 0x01FF, .pc = at + 4},
            .memory = {{0x7E1352, {uint8_t(after0), uint8_t(after0 >> 8), uint8_t(after1), uint8_t(after1 >> 8)}},
                       {0x7E00E1, {0x41}},
                       {0x7E01FD, {0, 0, 0}}}};
}

TEST(Family4346, CycledColour) {
    runTitleCases({
        cycle("v 3: $084C", 3, 0x084C),
        cycle("v 124: $084C", 124, 0x084C),
        cycle("v 64: $0C78", 64, 0x0C78),
        cycle("v 4: $084D", 4, 0x084D),
        cycle("v 123: $084D", 123, 0x084D),
        cycle("v 105: $0C70", 105, 0x0C70),
        cycle("bit 7 ignored: $C0 is 64", 0xC0, 0x0C78),
        cycle("the mirror bank $84", 22, 0x0C70, 0x84D0C4),
        {.name = "LDX # elsewhere loads X",
         .title = 4346,
         .code = {{0x04D0C7, {0xA2, 0x34, 0x12}}},
         .before = {.x = 0x5555, .pc = 0x04D0C7},
         .expect = {.x = 0x1234, .pc = 0x04D0CA}},
    });
}

TEST(Family4346, BrightnessTable) {
    runTitleCases({
        brightness("k 0: 16", 0x1F, 16),
        brightness("k 1: 10", 0x20, 10),
        brightness("k 4: 27", 0x9F, 27),
        brightness("k 7: 3", 0xE0, 3),
    });
}

TEST(Family4346, GreyFade) {
    // Worked by hand: red (31, 0, 0) has luminance 9.266272. Toward 13 by 0.8: m = 12.253254, each
    // component 12; black: m = 10.4, each 10. Raised by 8: m = 17.266272, each 17; black: 8.
    const uint16_t grey12 = colour::make(12, 12, 12), grey10 = colour::make(10, 10, 10);
    const uint16_t grey17 = colour::make(17, 17, 17), grey8 = colour::make(8, 8, 8);
    runTitleCases({
        fade("$03:A0A0: toward 13 by 0.8", 0x03A0A0, kRed, kRed, grey12, grey10),
        fade("$03:C326: raised by 8", 0x03C326, kRed, kRed, grey17, grey8),
        fade("$09:CD2F in the mirror bank $89", 0x89CD2F, 0x0000, kRed, colour::make(7, 7, 7), colour::make(7, 7, 7)),
        fade("grey test colours: the palette kept, bit 6 still set", 0x03A0A0, kRed, colour::make(9, 9, 9), kRed,
             0x0000),
        {.name = "JSL elsewhere: the call",
         .title = 4346,
         .code = {{0x03A0A4, {0x22, 0x00, 0x80, 0x05}}},
         .before = {.pc = 0x03A0A4},
         .expect = {.s = 0x01FC, .pc = 0x058000},
         .memory = {{0x7E01FD, {0xA7, 0xA0, 0x03}}}},
    });
}

TEST(Family4346, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4346}); }

}  // namespace family4346_tests
}  // namespace KMRD::testing
