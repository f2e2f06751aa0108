// Family 4285: the flash's fixed colour from the curves, faded in and out at the ends, and the flag
// the flash compensation reads.

#include <gtest/gtest.h>

#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4285_tests {

// REP #$00 at `at` with X; bank-0 bytes set from `scene` at $1E88 + 2k and `step` at $0F8C + 2k. The
// fixed-colour bytes at $016C-$0171 start as $5A; `colour` is what $016C + k, $016E + k and $0170 + k
// hold after.
struct FadeRow {
    const char* name;
    uint16_t title;
    uint32_t at;
    uint16_t x;
    uint8_t scene, step;
    std::vector<uint8_t> colour; // empty: the six bytes untouched
    int64_t flag;
};

TitleCase fadeCase(const FadeRow& row) {
    const size_t k = row.x == 0 ? 0 : 1;
    std::vector<uint8_t> fixedColour(6, 0x5A);
    for (size_t i = 0; i < row.colour.size(); ++i)
        fixedColour[2 * i + k] = row.colour[i];
    std::vector<uint8_t> scenes(3, 0), steps(3, 0);
    scenes[2 * k] = row.scene;
    steps[2 * k] = row.step;
    return {.name = row.name,
            .title = row.title,
            .code = {{row.at, {0xC2, 0x00}}},
            .before = {.x = row.x, .pc = row.at},
            .workRam = {{0x1E88, scenes}, {0x0F8C, steps}, {0x016C, std::vector<uint8_t>(6, 0x5A)}},
            .expect = {.pc = row.at + 2},
            .memory = {{0x00016C, fixedColour}},
            .hooks = {KMRD_HOOK_FIELD(t4285_flashSeen, row.flag)}};
}

TEST(Family4285, FixedColourFromTheCurves) {
    // (r, g, b) by hand: b = 1: s = 0, (18, 6, 0) x 1 >> 3 = (2, 0, 0); b = 64: s = 63 > 61 gives
    // (0, 18, 0), x 0; b = 30: s = 29, (9, 18, 0); b = 60: s = 59, (0, 18, 9) x 4 >> 3 = (0, 9, 4);
    // b = 7: s = 6, (18, 0, 12) x 7 >> 3 = (15, 0, 10); b = 200: s = 199, (0, 18, 0) whole.
    const FadeRow rows[] = {
        {"b = 1, faded in", 4285, 0x04F131, 0, 22, 1, {0x22, 0x40, 0x80}, 1},
        {"b = 64, faded out to nothing", 4285, 0x04F131, 0, 22, 64, {0x20, 0x40, 0x80}, 1},
        {"b = 30, on the curves", 4285, 0x04F131, 0, 22, 30, {0x29, 0x52, 0x80}, 1},
        {"b = 60, half faded out", 4286, 0x04EFA9, 0, 22, 60, {0x20, 0x49, 0x84}, 1},
        {"b = 7, nearly faded in", 4287, 0x04F04D, 0, 22, 7, {0x2F, 0x40, 0x8A}, 1},
        {"b = 200, past the curves", 4285, 0x04F131, 0, 22, 200, {0x20, 0x52, 0x80}, 1},
        {"k = 1 (X non-zero): $1E8A, $0F8E and the odd bytes",
         4285,
         0x04F131,
         0x0100,
         22,
         30,
         {0x29, 0x52, 0x80},
         1},
        {"mirror bank $84 (23-bit form)", 4285, 0x84F131, 0, 22, 30, {0x29, 0x52, 0x80}, 1},
        {"scene byte 21: nothing, the flag 0", 4285, 0x04F131, 0, 21, 30, {}, 0},
        {"step 0: nothing", 4285, 0x04F131, 0, 22, 0, {}, 0},
        {"4286's address on 4285: nothing", 4285, 0x04EFA9, 0, 22, 30, {}, 0},
    };
    std::vector<TitleCase> cases;
    for (const FadeRow& row : rows)
        cases.push_back(fadeCase(row));
    runTitleCases(cases);
}

TEST(Family4285, WorkRamStartsFilledWith91) {
    runTitleCases({{.name = "work RAM after load",
                    .title = 4286,
                    .code = {{0x008000, {0xEA}}},
                    .before = {.pc = 0x008000},
                    .memory = {{0x7E0000, {0x91, 0x91}}, {0x7FFFFE, {0x91, 0x91}}}}});
}

TEST(Family4285, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4285, 4286, 4287});
    titles::useTitleFamilies(titles::builtInTitleFamilies());
}

} // namespace family4285_tests
} // namespace KMRD::testing
