// Title 4176: the record table compacted before the LDA a,x, and the intensity bytes remapped after
// the RTL.

#include <gtest/gtest.h>

#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace {

using Bytes4176 = std::vector<uint8_t>;

// Six records and the byte after them: (5,6,7), (0,9,9), (1,2,3), (0,0,4), (8,8,8), (7,7,7), $EE.
const Bytes4176 kRecords4176 = {5, 6, 7, 0, 9, 9, 1, 2, 3, 0, 0, 4, 8, 8, 8, 7, 7, 7, 0xEE};
// The second record removed: the bytes above move down three, up to the byte after the table; the
// pass ends at (0,0,4).
const Bytes4176 kCompacted4176 = {5, 6, 7, 1, 2, 3, 0, 0, 4, 8, 8, 8, 7, 7, 7, 0xEE, 7, 7, 0xEE};
// A first record (0,0) ends the pass at once.
const Bytes4176 kEndsAtOnce4176 = {0, 0, 1, 0, 5, 5, 1, 2, 3, 0, 0, 4, 8, 8, 8, 7, 7, 7, 0xEE};
// Only the last record removable: the byte after the table moves into it.
const Bytes4176 kLastRemovable4176 = {5, 6, 7, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 0, 6, 6, 0xEE};
const Bytes4176 kLastRemoved4176 = {5, 6, 7, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 0xEE, 6, 6, 0xEE};

// LDA $0000,x at $C1:1A72 (data bank $7E) with the table at `table`.
TitleCase compaction4176(const char* name, uint16_t x, uint16_t y, uint16_t table, const Bytes4176& before,
                         const Bytes4176& after) {
    return {.name = name,
            .title = 4176,
            .map = TitleMap::Mapping21,
            .code = {{0xC11A72, {0xBD, 0x00, 0x00}}},
            .before = {.x = x, .y = y, .dbr = 0x7E, .pc = 0xC11A72},
            .workRam = {{table, before}, {x, {0x34, 0x12}}},
            .expect = {.a = 0x1234, .pc = 0xC11A75},
            .memory = {{0x7E0000u | table, after}}};
}

// RTL at `at`, returning to `to`, with the fixed-colour bytes $E6-$E8 = $FF, $3F, $90.
TitleCase remap4176(const char* name, uint32_t at, uint32_t to, const Bytes4176& after) {
    const uint32_t pushed = to - 1;
    return {.name = name,
            .title = 4176,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x6B}}},
            .before = {.s = 0x01F0, .pc = at},
            .workRam = {{0x01F1, {uint8_t(pushed), uint8_t(pushed >> 8), uint8_t(pushed >> 16)}},
                        {0x00E6, {0xFF, 0x3F, 0x90}}},
            .expect = {.s = 0x01F3, .pc = to},
            .memory = {{0x0000E6, after}}};
}

TEST(Family4176, Cases) {
    runTitleCases({
        compaction4176("X $8758, Y $1B0B: the table at $1B0B", 0x8758, 0x1B0B, 0x1B0B, kRecords4176, kCompacted4176),
        compaction4176("X $8770, Y $1B2A: the table at $1B1B", 0x8770, 0x1B2A, 0x1B1B, kRecords4176, kCompacted4176),
        compaction4176("X $875E, Y $1B3B: the last table, read up to $1B4D", 0x875E, 0x1B3B, 0x1B3B,
                       kLastRemovable4176, kLastRemoved4176),
        compaction4176("X $8776, Y $1B2B: the table at $1B2B", 0x8776, 0x1B2B, 0x1B2B, kRecords4176, kCompacted4176),
        compaction4176("a first record 0, 0 leaves the table", 0x8758, 0x1B0B, 0x1B0B, kEndsAtOnce4176,
                       kEndsAtOnce4176),
        compaction4176("Y outside X's tables: nothing", 0x8758, 0x1B2B, 0x1B2B, kRecords4176, kRecords4176),
        compaction4176("another X: nothing", 0x8759, 0x1B0B, 0x1B0B, kRecords4176, kRecords4176),
        // Intensity 31 and 16 through the tables: aDt1 31 -> 13, 16 -> 7; aDt2 31 -> 10, 16 -> 5.
        remap4176("returning to $C4:F5EA: aDt1", 0xC359B2, 0xC4F5EA, {0xED, 0x2D, 0x87}),
        remap4176("returning to $C4:F52D: aDt2", 0xC359B2, 0xC4F52D, {0xEA, 0x2A, 0x85}),
        remap4176("returning elsewhere: nothing", 0xC359B2, 0xC4F5EB, {0xFF, 0x3F, 0x90}),
        remap4176("another RTL returning to $C4:F5EA: nothing", 0xC359B0, 0xC4F5EA, {0xFF, 0x3F, 0x90}),
    });
}

TEST(Family4176, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4176}); }

}  // namespace
}  // namespace KMRD::testing
