// Family 4262: the red built from an intensity replaced by the colour table's.

#include <gtest/gtest.h>

#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4262_tests {

// LDX #$0000 at `at`, A `a` before.
TitleCase loadX(const char* name, uint32_t at, uint16_t a, uint16_t after) {
    // LDX #$0000 sets X to 0 and sets Z. At the trigger, A is replaced by the table entry chosen
    // by A's low five bits. For example, $FFED gives 13 and so $046C, and $00E0 gives 0 and so
    // black.
    return {.name = name,
            .title = 4262,
            .code = {{at, {0xA2, 0x00, 0x00}}},
            .before = {.a = a, .x = 0x1234, .pc = at},
            .expect = {.a = after, .x = 0x0000, .pc = at + 3, .p = test::kFlagZ}};
}

// The last row stores through X = 2, so intensity 20 ($14) becomes $0871 and lands at $7E:1002,
// while A keeps $0871.
TEST(Family4262, Cases) {
    runTitleCases({
        loadX("intensity 0: black", 0x0ACA89, 0x00E0, 0x0000),
        loadX("intensity 31: the last entry", 0x0ACA89, 0x001F, 0x0C79),
        loadX("intensity 1: the first entry", 0x0ACA89, 0x0001, 0x0021),
        loadX("intensity 13, high bits ignored", 0x0ACA89, 0xFFED, 0x046C),
        loadX("in the mirror bank $8A (23-bit form)", 0x8ACA89, 0x001F, 0x0C79),
        loadX("elsewhere: A kept", 0x0ACA8B, 0x001F, 0x001F),
        {.name = "STA al,x at $0A:CA7B stores intensity 20 as $0871",
         .title = 4262,
         .code = {{0x0ACA7B, {0x9F, 0x00, 0x10, 0x7E}}},
         .before = {.a = 0x0014, .x = 0x0002, .pc = 0x0ACA7B},
         .expect = {.a = 0x0871, .pc = 0x0ACA7F},
         .memory = {{0x7E1002, {0x71, 0x08}}}},
    });
}

// Away from the triggers, title 4262's variants must behave like the default handlers.
TEST(Family4262, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4262}); }

}  // namespace family4262_tests
}  // namespace KMRD::testing
