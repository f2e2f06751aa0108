// Family 4396: the flash triggers by address, A and the colours 32-47, the darkened A, the cleared
// fixed-colour components and the reset.

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/titles/families/Family4396.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4396_tests {

using test::kM8;

// Prepares each store row. Writing $FF to $2132 makes the fixed colour white, all three components
// 31, and the flash is set to 9 frames and level 7. A row whose trigger does not fire therefore
// expects 9 and 7 unchanged, as the $9B:B2B8 row and the colour-39 row do.
void whiteFixedColour(System& sys) {
    KPPU::writeIO(sys.ppu, 0x2132, 0xFF);  // all three components 31
    sys.titleHooks.t4396_flashFrames = 9;
    sys.titleHooks.t4396_flashLevel = 7;
}

// Gives reference palette `which` as 16 colours loaded at CGRAM colour 32, so they cover colours
// 32-47. A `changed` index flips bit 0 of that one colour so that the palette no longer matches.
// For example, reference(0, 15) alters colour 47 and reference(4, 7) alters colour 39.
std::vector<CgramColours> reference(int which, int changed = -1) {
    std::vector<uint16_t> colours(titles::family4396References[size_t(which)].begin(),
                                  titles::family4396References[size_t(which)].end());
    if (changed >= 0) colours[size_t(changed)] ^= 0x0001;
    return {{32, colours}};
}

// STA $1000 at `at`, 8-bit A; the byte stored and the flash fields after.
TitleCase store(const char* name, uint32_t at, uint8_t a, std::vector<CgramColours> cgram, uint8_t stored,
                int64_t frames, int64_t level) {
    // The expected A keeps the high byte $55 and takes `stored` as its low byte, so a row that
    // substitutes a value (A $00 at $0B:9443 storing $34) must leave that value in A as well. The
    // PC moves past the three-byte STA. The fixed-colour hook expects $7FFF only at $1B:B2B8 and
    // $9B:B2B8, and $001F at every $0B address, where green and blue are cleared from the white
    // that the preparation set.
    return {.name = name,
            .title = 4396,
            .code = {{at, {0x8D, 0x00, 0x10}}},
            .before = {.a = uint16_t(0x5500 | a), .pc = at, .p = kM8},
            .cgram = std::move(cgram),
            .prepare = whiteFixedColour,
            .expect = {.a = uint16_t(0x5500 | stored), .pc = at + 3},
            .memory = {{0x7E1000, {stored}}},
            .hooks = {KMRD_HOOK_FIELD(t4396_flashFrames, frames), KMRD_HOOK_FIELD(t4396_flashLevel, level),
                      {"fixed colour", [](const System& s) -> int64_t { return s.ppu.aCgram[256]; },
                       at == 0x1BB2B8 || at == 0x9BB2B8 ? 0x7FFF : 0x001F}}};
}

// The first five rows check triggers that are not stores. The JSR at $2C:94F0 darkens A's low
// byte: $FF is 255, and 255 × 0.53 = 135.15, kept as 135 ($87), with 6 frames at level 3. The same
// JSR in bank $AC changes nothing. CLD clears all three fields. The JSL at $00:A9F0 sets the mark
// only when $0142 holds 11.
TEST(Family4396, Cases) {
    std::vector<TitleCase> cases = {
        {.name = "JSR at $2C:94F0: A low $FF x 0.53 = 135",
         .title = 4396,
         .code = {{0x2C94F0, {0x20, 0x00, 0x90}}},
         .before = {.a = 0x12FF, .pc = 0x2C94F0},
         .expect = {.a = 0x1287, .s = 0x01FD, .pc = 0x2C9000},
         .hooks = {KMRD_HOOK_FIELD(t4396_flashFrames, 6), KMRD_HOOK_FIELD(t4396_flashLevel, 3)}},
        {.name = "JSR at $AC:94F0 (24-bit form): nothing",
         .title = 4396,
         .code = {{0xAC94F0, {0x20, 0x00, 0x90}}},
         .before = {.a = 0x12FF, .pc = 0xAC94F0},
         .expect = {.a = 0x12FF, .s = 0x01FD, .pc = 0xAC9000},
         .hooks = {KMRD_HOOK_FIELD(t4396_flashFrames, 0)}},
        {.name = "CLD at $00:8000 clears the three fields",
         .title = 4396,
         .code = {{0x008000, {0xD8}}},
         .before = {.pc = 0x008000, .p = test::kFlagD},
         .prepare = [](System& s) { s.titleHooks.t4396_flashFrames = s.titleHooks.t4396_flashLevel = s.titleHooks.t4396_jslMark = 5; },
         .expect = {.pc = 0x008001, .p = 0},
         .hooks = {KMRD_HOOK_FIELD(t4396_flashFrames, 0), KMRD_HOOK_FIELD(t4396_flashLevel, 0),
                   KMRD_HOOK_FIELD(t4396_jslMark, 0)}},
        {.name = "JSL at $00:A9F0 with $0142 = 11 marks",
         .title = 4396,
         .code = {{0x00A9F0, {0x22, 0x00, 0x90, 0x00}}},
         .before = {.pc = 0x00A9F0},
         .workRam = {{0x0142, {11}}},
         .expect = {.s = 0x01FC, .pc = 0x009000},
         .hooks = {KMRD_HOOK_FIELD(t4396_jslMark, 1)}},
        {.name = "JSL at $00:A9F0 with $0142 = 10 does not",
         .title = 4396,
         .code = {{0x00A9F0, {0x22, 0x00, 0x90, 0x00}}},
         .before = {.pc = 0x00A9F0},
         .workRam = {{0x0142, {10}}},
         .expect = {.s = 0x01FC, .pc = 0x009000},
         .hooks = {KMRD_HOOK_FIELD(t4396_jslMark, 0)}},

        store("$1B:B2B8, A $DF, the $45D2 palette: level 5", 0x1BB2B8, 0xDF, reference(0), 0xDF, 3, 5),
        store("$1B:B2B8, A $DF, the $420C palette: level 4", 0x1BB2B8, 0xDF, reference(1), 0xDF, 3, 4),
        store("$1B:B2B8, A $DF, the $38EE palette: level 4", 0x1BB2B8, 0xDF, reference(2), 0xDF, 3, 4),
        store("$1B:B2B8, A $DF, the $45D2 palette but colour 47: level 3", 0x1BB2B8, 0xDF, reference(0, 15), 0xDF, 3, 3),
        store("$1B:B2B8, A $DE, the $45D2 palette: level 3", 0x1BB2B8, 0xDE, reference(0), 0xDE, 3, 3),
        store("$9B:B2B8 (24-bit form): the game's store", 0x9BB2B8, 0xDF, reference(0), 0xDF, 9, 7),
        store("$0B:9443 with the fourth palette: $34", 0x0B9443, 0x00, reference(3), 0x34, 3, 3),
        store("$0B:9443 without it: $36", 0x0B9443, 0x00, reference(3, 0), 0x36, 3, 3),
        store("$0B:9473 with the fifth palette: $2B, 2 frames", 0x0B9473, 0x00, reference(4), 0x2B, 2, 3),
        store("$0B:9473 with the fifth palette, colour 38 other: still $2B", 0x0B9473, 0x00, reference(4, 6), 0x2B, 2,
              3),
        store("$0B:9473 with colour 39 other: $27, flash unchanged", 0x0B9473, 0x00, reference(4, 7), 0x27, 9, 7),
    };
    // Each row is run as a separate title case, and every listed register, memory byte and hook
    // field is compared.
    runTitleCases(cases);
}

// Checks every 4396 variant against the default handler on states where its trigger does not
// apply.
TEST(Family4396, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4396}); }

}  // namespace family4396_tests
}  // namespace KMRD::testing
