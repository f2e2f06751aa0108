// Family 4349: the word at $00:00EA saved at two stores and put back at two others, and title 4349's
// odd counter.

#include <gtest/gtest.h>

#include <cstdint>

#include "emulator/cpu/tests/CpuHarness.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4349_tests {

template <uint16_t Saved>
void savedWordIs(System& sys) {
    sys.titleHooks.t4349_savedWord = Saved;
}

// STA $10 (16-bit A $ABCD) at `at` with $1234 at $00EA and $5678 saved.
TitleCase saveSite(const char* name, uint16_t title, uint32_t at, uint16_t saved) {
    return {.name = name,
            .title = title,
            .code = {{at, {0x85, 0x10}}},
            .before = {.a = 0xABCD, .pc = at},
            .workRam = {{0x00EA, {0x34, 0x12}}},
            .prepare = savedWordIs<0x5678>,
            .expect = {.pc = at + 2},
            .memory = {{0x7E0010, {0xCD, 0xAB}}, {0x7E00EA, {0x34, 0x12}}},
            .hooks = {KMRD_HOOK_FIELD(t4349_savedWord, saved)}};
}

// STA $1000 (16-bit A $ABCD) at `at` with $1234 at $00EA and $5678 saved.
TitleCase restoreSite(const char* name, uint16_t title, uint32_t at, uint16_t word) {
    return {.name = name,
            .title = title,
            .code = {{at, {0x8D, 0x00, 0x10}}},
            .before = {.a = 0xABCD, .pc = at},
            .workRam = {{0x00EA, {0x34, 0x12}}},
            .prepare = savedWordIs<0x5678>,
            .expect = {.pc = at + 3},
            .memory = {{0x7E1000, {0xCD, 0xAB}}, {0x7E00EA, {uint8_t(word), uint8_t(word >> 8)}}},
            .hooks = {KMRD_HOOK_FIELD(t4349_savedWord, 0x5678)}};
}

// DEC $09 (16-bit) at `at` with the word `count` at $00:0009 and D as given: the words at $0009 and at
// D + 9 afterwards (the same word when D is 0; a zero word there when not).
TitleCase oddCounter(const char* name, uint16_t title, uint32_t at, uint16_t count, uint16_t d, uint16_t atNine,
                     uint16_t atDirect) {
    TitleCase row = {.name = name,
                     .title = title,
                     .code = {{at, {0xC6, 0x09}}},
                     .before = {.d = d, .pc = at},
                     .workRam = {{0x0009, {uint8_t(count), uint8_t(count >> 8)}}},
                     .expect = {.pc = at + 2, .p = uint8_t((atDirect == 0 ? test::kFlagZ : 0) |
                                                           (atDirect & 0x8000 ? test::kFlagN : 0))},
                     .memory = {{0x7E0009, {uint8_t(atNine), uint8_t(atNine >> 8)}}}};
    if (d != 0) row.memory.push_back({0x7E0009u + d, {uint8_t(atDirect), uint8_t(atDirect >> 8)}});
    return row;
}

TEST(Family4349, Cases) {
    runTitleCases({
        saveSite("save at $04:BA58", 4349, 0x04BA58, 0x1234),
        saveSite("save at $04:BAC8", 4349, 0x04BAC8, 0x1234),
        saveSite("save in the mirror bank $84", 4349, 0x84BA58, 0x1234),
        saveSite("4350: save at $04:BAC8", 4350, 0x04BAC8, 0x1234),
        saveSite("STA dp elsewhere: nothing saved", 4349, 0x04BA5A, 0x5678),
        restoreSite("restore at $04:BA60", 4349, 0x04BA60, 0x5678),
        restoreSite("restore at $04:BAD0", 4349, 0x04BAD0, 0x5678),
        restoreSite("4350: restore at $04:BA60", 4350, 0x04BA60, 0x5678),
        restoreSite("STA abs elsewhere: kept", 4349, 0x04BA62, 0x1234),
        // The hook acts on $00:0009 whatever D is; with D $0100 the game's DEC lands on $0109.
        oddCounter("6 becomes 5 before the DEC", 4349, 0x04A3E7, 6, 0x0100, 5, 0xFFFF),
        oddCounter("6: 5, then the DEC 4", 4349, 0x04A3E7, 6, 0, 4, 4),
        oddCounter("7 stays, the DEC 6", 4349, 0x04A3E7, 7, 0, 6, 6),
        oddCounter("1 stays", 4349, 0x04A3E7, 1, 0x0100, 1, 0xFFFF),
        oddCounter("0 stays", 4349, 0x04A3E7, 0, 0x0100, 0, 0xFFFF),
        oddCounter("$0200 becomes $01FF", 4349, 0x04A3E7, 0x0200, 0x0100, 0x01FF, 0xFFFF),
        oddCounter("4350 has no DEC variant", 4350, 0x04A3E7, 6, 0x0100, 6, 0xFFFF),
        oddCounter("DEC elsewhere", 4349, 0x04A3E9, 6, 0x0100, 6, 0xFFFF),
    });
}

TEST(Family4349, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4349, 4350}); }

}  // namespace family4349_tests
}  // namespace KMRD::testing
