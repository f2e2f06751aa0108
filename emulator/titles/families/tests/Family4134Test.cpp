// Families 4134 and 4137: the runs of game data rewritten4134 before the first byte of a block move.

#include <gtest/gtest.h>

#include <span>

#include "emulator/titles/families/Family4134.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace {

using titles::BlockMoveTables;
using titles::t4134_signature;

// A run as the game holds it: the signature, then bytes of ours.
std::vector<uint8_t> signedRun4134(size_t length) {
    // The run starts with the whole signature and is padded up to `length` with 0x30 + 7 x i,
    // truncated to a byte. For example, index 44 gives 0x30 + 308 = 356, stored as $64. A length
    // shorter than the signature leaves the signature as it is.
    std::vector<uint8_t> run(t4134_signature.begin(), t4134_signature.end());
    for (size_t i = run.size(); i < length; ++i) run.push_back(uint8_t(0x30 + 7 * i));
    return run;
}

// The expected rewrite: each byte less one and less the table byte at the same index, modulo 256.
// `table` must be at least as long as the run.
std::vector<uint8_t> rewritten4134(const std::vector<uint8_t>& run, std::span<const uint8_t> table) {
    std::vector<uint8_t> out(run.size());
    for (size_t i = 0; i < run.size(); ++i) out[i] = uint8_t(run[i] - 1 - table[i]);
    return out;
}

struct MoveRuns4134 {
    // The runs are 45, 45, 36 and 9 bytes long, and each one starts with the signature.
    std::vector<uint8_t> d1 = signedRun4134(45), d2 = signedRun4134(45), d3 = signedRun4134(36), d4 = signedRun4134(9);
};

struct MoveRow4134 {
    const char* name;
    uint16_t title;
    uint32_t at;
    uint16_t a, y;
    std::vector<uint8_t> operands;  // destination bank, source bank
    MoveRuns4134 runs;
    // d1d2 is one flag, so the first two runs are either both rewritten or both left as they are.
    bool d1d2, d3, d4;              // which runs come out rewritten4134
};

// One MVN at `at` moving its first byte, $7E:8000 to $7F:Y, with the runs in work RAM.
TitleCase blockMoveCase4134(const MoveRow4134& row, const BlockMoveTables& tables) {
    const MoveRuns4134& r = row.runs;
    // The operands are destination bank, then source bank, so only $7F, $7E moves $7E:8000 to
    // $7F:Y.
    const bool moved = row.operands == std::vector<uint8_t>{0x7F, 0x7E};
    // The work-RAM offsets are checked in bank $7E. After the one byte, A drops by one and X and Y
    // rise by one. PC stays on the MVN because A has not reached $FFFF.
    TitleCase c{.name = row.name,
                .title = row.title,
                .code = {{row.at, {0x54, row.operands[0], row.operands[1]}}},
                .before = {.a = row.a, .x = 0x8000, .y = row.y, .pc = row.at},
                .workRam = {{0xD27E, r.d1}, {0xD74F, r.d2}, {0xA68D, r.d3}, {0xAA69, r.d4}, {0x8000, {0x5A}}},
                .expect = {.a = uint16_t(row.a - 1), .x = 0x8001, .y = uint16_t(row.y + 1), .dbr = row.operands[0],
                           .pc = row.at},
                .memory = {{0x7ED27E, row.d1d2 ? rewritten4134(r.d1, tables.d1) : r.d1},
                           {0x7ED74F, row.d1d2 ? rewritten4134(r.d2, tables.d2) : r.d2},
                           {0x7EA68D, row.d3 ? rewritten4134(r.d3, tables.d3) : r.d3},
                           {0x7EAA69, row.d4 ? rewritten4134(r.d4, tables.d4) : r.d4}}};
    if (moved) {
        // Only the $7E source byte is set up, so the moved byte and the cycle count are checked
        // only in that case. With Y = $8000, the byte lands at $7F8000.
        c.memory.push_back({0x7F0000u | row.y, {0x5A}});
        c.cycles = 5 * 2048 + 2 * 1536;  // opcode, two operands, read, write, two internal operations
    }
    return c;
}

MoveRuns4134 withD2Off4134() {
    MoveRuns4134 r;
    // Flipping bit 0 of the fourth signature byte turns $46 into $47, so the second run no longer
    // carries the signature.
    r.d2[3] ^= 0x01;
    return r;
}

MoveRuns4134 withD3Off4134() {
    MoveRuns4134 r;
    // Flipping bit 7 of the first signature byte turns $50 into $D0.
    r.d3[0] ^= 0x80;
    return r;
}

MoveRuns4134 withD4Off4134() {
    MoveRuns4134 r;
    // The third signature byte changes from $4D to $00.
    r.d4[2] = 0x00;
    return r;
}

const std::vector<uint8_t> kMove7E7F4134 = {0x7F, 0x7E};

TEST(Family4134, TablesAreOurs) {
    // The rewrite of the first signature byte, worked by hand: $50 - 1 - $4F (d1[0]) = $00.
    EXPECT_EQ(rewritten4134(signedRun4134(45), titles::family4134Tables.d1)[0], 0x00);
    // The same through the family's own rewrite, the signature of the first run worked by hand:
    // $50 - 1 - $4F = $00, $43 - 1 - $7A = $C8, $4D - 1 - $57 = $F5, $46 - 1 - $AA = $9B.
    TitleCase signature = blockMoveCase4134({"the first run's signature, worked by hand", 4134, 0x059304, 0x7FFF,
                                             0x0000, kMove7E7F4134, {}, true, false, false},
                                            titles::family4134Tables);
    // Only the first four rewritten bytes are checked; the other runs and the moved byte drop out
    // of the expectation.
    signature.memory = {{0x7ED27E, {0x00, 0xC8, 0xF5, 0x9B}}};
    runTitleCases({signature});
    // Checks all eight tables, four for each family, for zero bytes.
    for (const BlockMoveTables* tables : {&titles::family4134Tables, &titles::family4137Tables})
        for (std::span<const uint8_t> table : {std::span<const uint8_t>(tables->d1), std::span<const uint8_t>(tables->d2),
                                               std::span<const uint8_t>(tables->d3), std::span<const uint8_t>(tables->d4)})
            for (uint8_t byte : table) EXPECT_NE(byte, 0) << "a zero table byte";
}

TEST(Family4134, Cases) {
    // At $05:9304 with Y = $0000, the first two runs are rewritten as a pair. At $05:9329 with Y =
    // $8000, the 36-byte and 9-byte runs are each rewritten on their own. Titles 4135, 4136 and
    // 4138 share 4134's addresses and tables, and A must be $7FFF for anything to change.
    const MoveRow4134 rows[] = {
        {"lower half: both runs signed, both rewritten4134 (signature bytes too)", 4134, 0x059304, 0x7FFF, 0x0000,
         kMove7E7F4134, {}, true, false, false},
        {"lower half: the second run unsigned, neither rewritten4134", 4134, 0x059304, 0x7FFF, 0x0000, kMove7E7F4134,
         withD2Off4134(), false, false, false},
        {"upper half: both runs signed, each rewritten4134", 4135, 0x059329, 0x7FFF, 0x8000, kMove7E7F4134, {}, false, true,
         true},
        {"upper half: the 36-byte run unsigned, the 9-byte run still rewritten4134", 4136, 0x059329, 0x7FFF, 0x8000,
         kMove7E7F4134, withD3Off4134(), false, false, true},
        {"upper half: the 9-byte run unsigned", 4138, 0x059329, 0x7FFF, 0x8000, kMove7E7F4134, withD4Off4134(), false, true,
         false},
        {"A = $7FFE: nothing", 4134, 0x059329, 0x7FFE, 0x8000, kMove7E7F4134, {}, false, false, false},
        {"Y = $8000 at the lower half's move: nothing", 4134, 0x059304, 0x7FFF, 0x8000, kMove7E7F4134, {}, false, false,
         false},
        {"source $7F, destination $7E: nothing", 4134, 0x059304, 0x7FFF, 0x0000, {0x7E, 0x7F}, {}, false, false,
         false},
        {"the mirror bank $85 (24-bit form): nothing", 4134, 0x859304, 0x7FFF, 0x0000, kMove7E7F4134, {}, false, false,
         false},
        {"4137's address under 4134: nothing", 4134, 0x0592E3, 0x7FFF, 0x0000, kMove7E7F4134, {}, false, false, false},
    };
    std::vector<TitleCase> cases;
    for (const MoveRow4134& row : rows) cases.push_back(blockMoveCase4134(row, titles::family4134Tables));
    runTitleCases(cases);
}

TEST(Family4137, Cases) {
    // Title 4137 has its own addresses, $05:92E3 and $05:9308, and its own tables.
    const MoveRow4134 rows[] = {
        {"lower half at $05:92E3", 4137, 0x0592E3, 0x7FFF, 0x0000, kMove7E7F4134, {}, true, false, false},
        {"upper half at $05:9308", 4137, 0x059308, 0x7FFF, 0x8000, kMove7E7F4134, {}, false, true, true},
        {"4134's lower-half address: nothing", 4137, 0x059304, 0x7FFF, 0x0000, kMove7E7F4134, {}, false, false, false},
    };
    std::vector<TitleCase> cases;
    for (const MoveRow4134& row : rows) cases.push_back(blockMoveCase4134(row, titles::family4137Tables));
    runTitleCases(cases);
}

TEST(Family4134, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4134, 4135, 4136, 4137, 4138});
}

}  // namespace
}  // namespace KMRD::testing
