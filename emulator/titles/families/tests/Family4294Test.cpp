// Title 4294: the 96 colours faded toward (8, 8, 8) by the counter, the flag at a counter of 1 and the
// skipped store.

#include <gtest/gtest.h>

#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Family4294.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4294_tests {

using test::kM8;

// STA $1000 (8-bit A = $77) at `at` with the counter word at $0121; colours 31, 32 and 128 set to
// $5555 beforehand: the fade replaces 32 and never touches the others.
TitleCase storeCase(const char* name, uint32_t at, uint16_t counter, std::vector<CgramColours> colours,
                    std::vector<BusBytes> memory, uint32_t pcAfter) {
    // Colours 31 and 128 are set to $5555 before the step and expected unchanged after it,
    // bracketing the faded range 32 to 127. Colour 32 also starts at $5555, so a case where no
    // fade runs expects {32, {$5555}}.
    colours.push_back({31, {0x5555}});
    colours.push_back({128, {0x5555}});
    // The counter word sits little-endian at $0121. $015E and $1000 start at 0, so the flag and
    // the store each show up only if they actually happen.
    return {
        .name = name,
        .title = 4294,
        .code = {{at, {0x8D, 0x00, 0x10}}},
        .before = {.a = 0x0077, .pc = at, .p = kM8},
        .workRam = {{0x0121, {uint8_t(counter), uint8_t(counter >> 8)}}, {0x015E, {0x00}}, {0x1000, {0x00}}},
        .cgram = {{31, {0x5555, 0x5555}}, {128, {0x5555}}},
        .expect = {.pc = pcAfter},
        .memory = std::move(memory),
        .expectCgram = std::move(colours)};
}

// This copies `count` source colours starting at `first`. The caller must keep `first` + `count`
// within the 96 entries.
std::vector<uint16_t> source(size_t first, size_t count) {
    return {titles::family4294Source.begin() + first, titles::family4294Source.begin() + first + count};
}

// Counter 46 gives t = 0 and counter 100 gives t = 1, so 73 is (73 - 46) / (100 - 46) = 27 / 54 =
// 0.5. At t = 1 every colour is (8, 8, 8) = 8 | 8 << 5 | 8 << 10 = $2108.
TEST(Family4294, FadeFlagAndSkippedStore) {
    // The source's colours 0, 1 and 95 are (0, 3, 31), (1, 8, 30) and (31, 30, 14); at 73, t = 0.5 and
    // each component c + (8 - c) / 2 + 0.49999 cut: (4, 5, 19), (4, 8, 19), (19, 19, 11).
    ASSERT_EQ(titles::family4294Source[0], 0 | 3 << 5 | 31 << 10);
    ASSERT_EQ(titles::family4294Source[1], 1 | 8 << 5 | 30 << 10);
    ASSERT_EQ(titles::family4294Source[95], 31 | 30 << 5 | 14 << 10);
    // The STA writing $77 to $1000 is the outcome expected whenever the store is not skipped.
    const std::vector<BusBytes> stored = {{0x001000, {0x77}}};
    runTitleCases({
        storeCase("counter 46: the source colours, then the store", 0x0D99B9, 46, {{32, source(0, 96)}},
                  stored, 0x0D99BC),
        storeCase("counter 0: t held at 0", 0x0D99B9, 0, {{32, source(0, 96)}}, stored, 0x0D99BC),
        storeCase("counter 100: all $2108", 0x0D99B9, 100, {{32, std::vector<uint16_t>(96, 0x2108)}}, stored,
                  0x0D99BC),
        storeCase("counter 300: t held at 1", 0x0D99B9, 300, {{32, std::vector<uint16_t>(96, 0x2108)}},
                  stored, 0x0D99BC),
        storeCase("counter 73: half-way", 0x0D99B9, 73,
                  {{32, {4 | 5 << 5 | 19 << 10, 4 | 8 << 5 | 19 << 10}}, {127, {19 | 19 << 5 | 11 << 10}}},
                  stored, 0x0D99BC),
        storeCase("mirror bank $8D (23-bit form)", 0x8D99B9, 100, {{32, std::vector<uint16_t>(96, 0x2108)}},
                  stored, 0x8D99BC),
        storeCase("$0D:9B1A with the counter at 1: $015E = $FF", 0x0D9B1A, 1, {{32, {0x5555}}},
                  {{0x001000, {0x77}}, {0x00015E, {0xFF}}}, 0x0D9B1D),
        storeCase("$0D:9B1A with the counter at 257: $015E kept", 0x0D9B1A, 257, {{32, {0x5555}}},
                  {{0x001000, {0x77}}, {0x00015E, {0x00}}}, 0x0D9B1D),
        storeCase("$0D:99AA: the store skipped", 0x0D99AA, 100, {{32, {0x5555}}}, {{0x001000, {0x00}}},
                  0x0D99AD),
        storeCase("elsewhere: the store only", 0x0D99BA, 100, {{32, {0x5555}}}, stored, 0x0D99BD),
    });
}

// This plain TEST has no fixture TearDown, so it puts the built-in title families back in use
// itself.
TEST(Family4294, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4294});
    titles::useTitleFamilies(titles::builtInTitleFamilies());
}

} // namespace family4294_tests
} // namespace KMRD::testing
