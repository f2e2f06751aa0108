// Family 4277 (titles 4277, 4384, 4385): the tinted palette the picture is drawn with, the game's
// colours kept for CGRAM reads, and the restore.

#include <gtest/gtest.h>

#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4277_tests {

using test::kFlagN;
using test::kFlagZ;
using test::kM8;

// The drawn colours are the maths copy (the no-maths copy differs by bit 15 alone).
template <uint16_t Colour>
HookValue drawnColoursOtherThan() {
    return {"drawn colours other than the expected one", [](const System& s) -> int64_t {
                int64_t other = 0;
                for (int i = 0; i < 256; ++i) other += s.ppu.aCgramMath[i] != Colour || s.ppu.aCgramNoMath[i] != (Colour | 0x8000);
                return other;
            },
            0};
}

HookValue drawnColoursNotTheRawOnes() {
    return {"drawn colours that are not the raw ones", [](const System& s) -> int64_t {
                int64_t other = 0;
                for (int i = 0; i < 256; ++i) other += s.ppu.aCgramMath[i] != (s.ppu.aCgram[i] & 0x7FFF);
                return other;
            },
            0};
}

template <unsigned Index>
HookValue drawn(int64_t colour) {
    return {"drawn colour", [](const System& s) -> int64_t { return s.ppu.aCgramMath[Index]; }, colour};
}

template <unsigned Index>
HookValue raw(int64_t colour) {
    return {"raw colour", [](const System& s) -> int64_t { return s.ppu.aCgram[Index]; }, colour};
}

// The game's colours 0-2: white, black and (1, 2, 3); the rest as the blank image leaves them.
const std::vector<CgramColours> kGameColours = {{0, {0x7FFF, 0x0000, 0x0C41}}};

// LDA #$00 at `at` (8-bit A) with X.
TitleCase tint(const char* name, uint16_t title, uint32_t at, uint16_t x, std::vector<HookValue> checks) {
    checks.push_back(raw<0>(0x7FFF));
    checks.push_back(raw<2>(0x0C41));
    return {.name = name,
            .title = title,
            .code = {{at, {0xA9, 0x00}}},
            .before = {.x = x, .pc = at, .p = kM8},
            .cgram = kGameColours,
            .expect = {.a = 0x0000, .pc = at + 2, .p = kM8 | kFlagZ},
            .hooks = std::move(checks)};
}

class Family4277 : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

TEST_F(Family4277, Cases) {
    runTitleCases({
        tint("X = 3 (row 0): every drawn colour pure blue", 4277, 0x00A4E7, 3, {drawnColoursOtherThan<0x7C00>()}),
        tint("X = 0: black", 4277, 0x00A4E7, 0, {drawnColoursOtherThan<0x0000>()}),
        tint("X = 16 (row 7): black", 4384, 0x00A4E7, 16, {drawnColoursOtherThan<0x0000>()}),
        tint("X = $FFFF: black", 4385, 0x00A4E7, 0xFFFF, {drawnColoursOtherThan<0x0000>()}),
        // Row 1, (20, 5, 5) at weight 0.5, each + 0.49998998641967773 and truncated:
        // white (31, 31, 31) -> 25.99, 18.49, 18.49 = (25, 18, 18) = $4A59;
        // black -> 10.49, 2.99, 2.99 = (10, 2, 2) = $084A;
        // (1, 2, 3) -> 10.99, 3.99, 4.49 = (10, 3, 4) = $106A.
        tint("X = 4 (row 1): half-way to (20, 5, 5)", 4277, 0x00A4E7, 4,
             {drawn<0>(0x4A59), drawn<1>(0x084A), drawn<2>(0x106A)}),
        // Row 6, (19, 19, 19) at 0.5: white -> 25.49 = 25 each = $6739.
        tint("X = 14 (row 6): half-way to grey", 4385, 0x00A4E7, 14, {drawn<0>(0x6739)}),
        tint("LDA # in bank $80 (24-bit form): the game's colours", 4277, 0x80A4E7, 3, {drawn<0>(0x7FFF)}),
        tint("LDA # elsewhere: the game's colours", 4277, 0x00A4E9, 3, {drawn<0>(0x7FFF), drawn<2>(0x0C41)}),

        // After the tint, colour 0 read back through $213B, low byte then high byte.
        {.name = "CGRAM reads give the game's colours after the tint",
         .title = 4277,
         .code = {{0x00A4E7, {0xA9, 0x00, 0x9C, 0x21, 0x21, 0xAD, 0x3B, 0x21, 0xEB, 0xAD, 0x3B, 0x21, 0xEB}}},
         .before = {.x = 3, .pc = 0x00A4E7, .p = kM8},
         .cgram = kGameColours,
         .run = instructions(6),
         .expect = {.a = 0x7FFF, .pc = 0x00A4F4, .p = kM8 | kFlagN},
         .hooks = {drawn<0>(0x7C00)}},
        // The tint, then BRA to the restore's LDA #: the game's colours drawn again.
        {.name = "the restore draws the game's colours again",
         .title = 4277,
         .code = {{0x00A4CF, {0xA9, 0x00}}, {0x00A4E7, {0xA9, 0x00, 0x80, 0xE4}}},
         .before = {.x = 3, .pc = 0x00A4E7, .p = kM8},
         .cgram = kGameColours,
         .run = instructions(3),
         .expect = {.a = 0x0000, .pc = 0x00A4D1, .p = kM8 | kFlagZ},
         .expectCgram = {{0, {0x7FFF, 0x0000, 0x0C41}}},
         .hooks = {drawnColoursNotTheRawOnes()}},
    });
}

TEST_F(Family4277, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4277, 4384, 4385}); }

}  // namespace family4277_tests
}  // namespace KMRD::testing
