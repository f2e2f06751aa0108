// Titles 4304, 4305 and 4315: the slower blink at the ASL A.

#include <gtest/gtest.h>

#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4304_tests {

// ASL A (16-bit A = $0301) at `at` with the frame word at $1108.
TitleCase blinkCase(const char* name, uint16_t title, uint32_t at, uint16_t frame, uint16_t aAfter,
                    uint8_t pAfter) {
    // Runs a single ASL A ($0A); without the title's handler, $0301 shifts to $0602, the value the
    // non-trigger cases expect.
    return {.name = name,
            .title = title,
            .code = {{at, {0x0A}}},
            .before = {.a = 0x0301, .pc = at},
            .workRam = {{0x1108, {uint8_t(frame), uint8_t(frame >> 8)}}},
            .expect = {.a = aAfter, .pc = at + 1, .p = pAfter}};
}

TEST(Family4304, SlowerBlink) {
    using test::kFlagZ;
    // The frame word is taken mod 90, so 98 gives 8 and 100 gives 10. Frames 8, 9, 12 and 13 load
    // 8, which shifts to 16, while 10 and 14 load 0 and set Z.
    runTitleCases({
        blinkCase("98 (8 of 90): A = 8, shifted to 16", 4304, 0x81B395, 98, 16, 0),
        blinkCase("99 (9 of 90): 16", 4304, 0xC1B395, 99, 16, 0),
        blinkCase("102 (12 of 90): 16", 4305, 0x81B390, 102, 16, 0),
        blinkCase("13: 16", 4305, 0xC1B390, 13, 16, 0),
        blinkCase("100 (10 of 90): 0", 4304, 0x81B395, 100, 0, kFlagZ),
        blinkCase("14: 0", 4304, 0x81B395, 14, 0, kFlagZ),
        blinkCase("4305's address on 4304: the plain shift", 4304, 0x81B390, 98, 0x0602, 0),
        blinkCase("the bank counts in full (24-bit form): $01:B395 shifts", 4304, 0x01B395, 98, 0x0602, 0),
        blinkCase("4315 at 4304's address: the plain shift", 4315, 0x81B395, 98, 0x0602, 0),
        blinkCase("4315 at 4305's address: the plain shift", 4315, 0xC1B390, 98, 0x0602, 0),
    });
}

TEST(Family4304, Title4315NeverTakesTheAddressesOfAnEarlierLoad) {
    // The two cases run in order, so the second checks that loading 4315 after 4304 leaves none of
    // 4304's trigger addresses active.
    runTitleCases({
        blinkCase("4304 loaded", 4304, 0x81B395, 98, 16, 0),
        blinkCase("then 4315 at the same address: the plain shift", 4315, 0x81B395, 98, 0x0602, 0),
    });
}

TEST(Family4304, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4304, 4305, 4315});
    // Restores the built-in families for later tests.
    titles::useTitleFamilies(titles::builtInTitleFamilies());
}

} // namespace family4304_tests
} // namespace KMRD::testing
