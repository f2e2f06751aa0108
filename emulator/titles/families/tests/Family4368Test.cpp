// Family 4368: the scene sites, the recolouring store, the rainbow cycle (and its phase from any saved
// value), the grey row, the phase resets, the store held until line 241 and the store skipped while the
// picture is displayed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/titles/families/Family4368.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4368_tests {

using test::kM8;

// Sets the scene and cycle-phase hooks before a case; used as `prepare` or passed to `recolour`
// and `cycle`.
template <int32_t Scene, int32_t Phase>
void state(System& sys) {
    sys.titleHooks.t4368_scene = Scene;
    sys.titleHooks.t4368_cyclePhase = Phase;
}

// Sets the current scan line and forced blank. These are the two conditions that decide whether
// the held and skipped stores happen.
template <int16_t Line, bool Blank>
void lineAndBlank(System& sys) {
    sys.currentLine = Line;
    sys.ppu.bForcedBlank = Blank;
}

// Splits a word into low byte then high byte, the order it has in memory.
std::vector<uint8_t> bytesOf(uint16_t word) { return {uint8_t(word), uint8_t(word >> 8)}; }

// `code` at `at` (a 24-bit site, 8-bit A) with scene 5 and phase 9 before: the two after.
TitleCase sceneSite(const std::string& name, uint32_t at, std::vector<uint8_t> code, int32_t scene, int32_t phase,
                    std::optional<uint32_t> pcAfter = {}) {
    // LDA #$00 and LDY #$0000 set Z, SEI sets I.
    const uint8_t opcode = code[0];
    // The flag expected on top of 8-bit M. LDA #$00 and LDY #$0000 set Z, SEI sets I, and the
    // other opcodes add none.
    const uint8_t flags = opcode == 0xA9 || opcode == 0xA0 ? test::kFlagZ : opcode == 0x78 ? test::kFlagI : 0;
    // The length gives the default PC after the instruction when `pcAfter` is not given.
    const uint32_t length = uint32_t(code.size());
    // The stack at $01F1 holds $00, $90, $C0. An RTS pulls $9000, adds one, and stays in bank $EF,
    // which gives $EF:9001 with S back at $01F2. The JML instead jumps to $C0:9000.
    return {.name = rowName(name),
            .title = 4368,
            .map = TitleMap::Mapping21,
            .code = {{at, std::move(code)}},
            .before = {.s = 0x01F0, .pc = at, .p = kM8},
            .workRam = {{0x01F1, {0x00, 0x90, 0xC0}}},
            .prepare = state<5, 9>,
            .expect = {.s = uint16_t(opcode == 0x60 ? 0x01F2 : 0x01F0), .pc = pcAfter.value_or(at + length),
                       .p = uint8_t(kM8 | flags)},
            .hooks = {KMRD_HOOK_FIELD(t4368_scene, scene), KMRD_HOOK_FIELD(t4368_cyclePhase, phase)}};
}

// STA $7E1000,X (16-bit A $1234) at $C0:7CD7 in `scene`, with `ram` and `rom` placed: `stored` at
// $7E:1000 + X.
TitleCase recolour(const std::string& name, void (*scene)(System&), uint16_t x, std::vector<WorkRamBytes> ram,
                   std::vector<BusBytes> rom, uint16_t stored) {
    // The four-byte STA $7E1000,X is added after any ROM bytes that the recolouring reads, so they
    // are all placed together as code.
    rom.push_back({0xC07CD7, {0x9F, 0x00, 0x10, 0x7E}});
    // A is expected to hold the value stored, and the PC moves four bytes on. The stored word is
    // checked at $7E1000 + X, computed as a plain sum.
    return {.name = rowName(name),
            .title = 4368,
            .map = TitleMap::Mapping21,
            .code = std::move(rom),
            .before = {.a = 0x1234, .x = x, .pc = 0xC07CD7},
            .workRam = std::move(ram),
            .prepare = scene,
            .expect = {.a = stored, .pc = 0xC07CDB},
            .memory = {{0x7E1000u + x, bytesOf(stored)}}};
}

// JSR $9000 at `at` with the phase before: colours 80-125 at $3800 + 2n as given, the phase after.
TitleCase cycle(const std::string& name, uint32_t at, void (*phase)(System&), std::vector<BusBytes> colours,
                int32_t phaseAfter) {
    // JSR $9000 pushes two bytes (S from $01F0 to $01EE) and stays in the caller's bank. The
    // colours and the phase after are checked.
    return {.name = rowName(name),
            .title = 4368,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x20, 0x00, 0x90}}},
            .before = {.s = 0x01F0, .pc = at},
            .prepare = phase,
            .expect = {.s = 0x01EE, .pc = (at & 0xFF0000) | 0x9000},
            .memory = std::move(colours),
            .hooks = {KMRD_HOOK_FIELD(t4368_cyclePhase, phaseAfter)}};
}

// Colour n sits at $7E3800 + 2n. For example, colour 81 is at $7E38A2.
BusBytes colour(unsigned n, uint16_t c) { return {0x7E3800 + 2 * n, bytesOf(c)}; }

// `code` (a store of 8-bit A $77 to $7E:1000 or $1000) at `at` on a line: stored, or PC to `next`.
TitleCase heldStore(const std::string& name, uint32_t at, std::vector<uint8_t> code, void (*line)(System&),
                    std::optional<uint32_t> next) {
    // The length gives the PC when the store goes ahead.
    const uint32_t length = uint32_t(code.size());
    // DBR $7E makes STA $1000 reach $7E1000, the same byte as the long form. The byte there starts
    // at $5A. When `next` is set, the store must not happen: the byte stays $5A and the PC goes to
    // `next`. Otherwise the byte becomes $77.
    return {.name = rowName(name),
            .title = 4368,
            .map = TitleMap::Mapping21,
            .code = {{at, std::move(code)}},
            .before = {.a = 0x0077, .dbr = 0x7E, .pc = at, .p = kM8},
            .workRam = {{0x1000, {0x5A}}},
            .prepare = line,
            .expect = {.pc = next.value_or(at + length)},
            .memory = {{0x7E1000, {uint8_t(next ? 0x5A : 0x77)}}}};
}

TEST(Family4368, Cases) {
    // LDA #$00 in 8-bit A, shared by most scene-site cases.
    const std::vector<uint8_t> lda = {0xA9, 0x00};
    // The cases run in order: the scene sites, the recolouring store, the cycle, the grey row,
    // then the held and skipped stores.
    std::vector<TitleCase> cases = {
        sceneSite("LDA # at $E2:BEC0: 1166", 0xE2BEC0, lda, 1166, 9),
        sceneSite("LDA # at $E2:AC92: 1172", 0xE2AC92, lda, 1172, 9),
        sceneSite("LDA # at $E2:ACC1: 101172", 0xE2ACC1, lda, 101172, 9),
        sceneSite("LDA # at $EF:6F4E: 1179", 0xEF6F4E, lda, 1179, 9),
        sceneSite("LDA # at $E2:BEED: 0", 0xE2BEED, lda, 0, 9),
        sceneSite("LDA # at $62:BEC0 (24-bit form): kept", 0x62BEC0, lda, 5, 9),
        sceneSite("BRA at $E2:ACBF: 0", 0xE2ACBF, {0x80, 0x00}, 0, 9),
        sceneSite("BRA at $E2:ACEE: 0", 0xE2ACEE, {0x80, 0x00}, 0, 9),
        sceneSite("RTS at $EF:6F8A: 0", 0xEF6F8A, {0x60}, 0, 9, 0xEF9001),
        sceneSite("JML at $00:FF08: 0", 0x00FF08, {0x5C, 0x00, 0x90, 0xC0}, 0, 9, 0xC09000),
        sceneSite("SEI at $00:FF00: scene and phase 0", 0x00FF00, {0x78}, 0, 0),
        sceneSite("LDA # at $E2:E125: phase 0", 0xE2E125, lda, 5, 0),
        sceneSite("LDA # at $E2:E36E: phase 0", 0xE2E36E, lda, 5, 0),
        sceneSite("LDY # at $E2:C789: phase 0", 0xE2C789, {0xA0, 0x00, 0x00}, 5, 0),
        sceneSite("LDY # at $E2:C78A: kept", 0xE2C78A, {0xA0, 0x00, 0x00}, 5, 9),

        // The store site. $001F (red 31) has luminance 9.266; 1166 lightens it to 9.266 + 21.734 x 0.2
        // = 13.613, the grey (14, 14, 14) = $39CE; ramp A at 9 is 11.0: (11, 11, 11) = $2D6B; ramp B at
        // 9 is 6: (6, 6, 6) = $18C6.
        recolour("scene 0: A stored", state<0, 0>, 0x0100, {{0x0100, {0x1F, 0x00}}}, {}, 0x1234),
        recolour("scene 7 (none of ours): A stored", state<7, 0>, 0x0100, {{0x0100, {0x1F, 0x00}}}, {}, 0x1234),
        recolour("scene 1166: $001F to $39CE", state<1166, 0>, 0x0100, {{0x0100, {0x1F, 0x00}}}, {}, 0x39CE),
        recolour("scene 1166: black to (6, 6, 6)", state<1166, 0>, 0x0200, {{0x0200, {0x00, 0x00}}}, {}, 0x18C6),
        recolour("scene 1166: white stays white", state<1166, 0>, 0x0200, {{0x0200, {0xFF, 0x7F}}}, {}, 0x7FFF),
        recolour("scene 1172: $001F to $2D6B", state<1172, 0>, 0x0100, {{0x0100, {0x1F, 0x00}}}, {}, 0x2D6B),
        recolour("scene 1179: $001F to $18C6", state<1179, 0>, 0x0100, {{0x0100, {0x1F, 0x00}}}, {}, 0x18C6),
        recolour("scene 1179: white to (29, 29, 29)", state<1179, 0>, 0x0100, {{0x0100, {0xFF, 0x7F}}}, {}, 0x77BD),
        recolour("scene 1166, X $FFFF: the colour at $FFFF-$10000", state<1166, 0>, 0xFFFF,
                 {{0xFFFF, {0x00, 0x00}}}, {}, 0x18C6),
        // 101172: half-way to (21, 21, 21): $7C00 to (10, 10, 26) = $694A, $001F to (26, 10, 10) = $295A.
        recolour("101172, X $38FF: $CC:70DF", state<101172, 0>, 0x38FF, {}, {{0xCC70DF, {0x00, 0x7C}}}, 0x694A),
        recolour("101172, X $3900: $CC:6A20", state<101172, 0>, 0x3900, {}, {{0xCC6A20, {0x1F, 0x00}}}, 0x295A),

        // The cycle: colour 80 + 16j is 0, colour n takes entry (phase + 4 x ((n AND 15) - 1)) mod 60.
        cycle("phase 0", 0xE2E405, state<0, 0>,
              {colour(80, 0), colour(81, 0x001C), colour(82, 0x019C), colour(96, 0), colour(112, 0),
               colour(125, 0x2108)},
              1),
        cycle("phase 61 is phase 1", 0xE2E471, state<0, 61>, {colour(81, 0x007C), colour(82, 0x021C)}, 2),
        cycle("phase 1", 0xE2E25A, state<0, 1>, {colour(81, 0x007C), colour(82, 0x021C)}, 2),
        cycle("phase -7 (a restored state): entry 53", 0xE2C8C5, state<0, -7>, {colour(81, 0x4E73)}, 54),
        cycle("phase $7FFFFFFF: entry 7, no overflow", 0xE2E405, state<0, 0x7FFFFFFF>, {colour(81, 0x031C)}, 8),
        cycle("phase 59 wraps to 0", 0xE2E405, state<0, 59>, {colour(81, 0x1CFC), colour(82, 0x013C)}, 0),
        cycle("JSR at $E2:E406: nothing", 0xE2E406, state<0, 0>, {colour(81, 0)}, 0),

        {.name = "LDA # at $E2:C38B: $38A2-$38BF grey",
         .title = 4368,
         .map = TitleMap::Mapping21,
         .code = {{0xE2C38B, {0xA9, 0x00}}},
         .before = {.pc = 0xE2C38B, .p = kM8},
         .workRam = {{0x38A0, {1, 1}}, {0x38C0, {2, 2}}},
         .expect = {.pc = 0xE2C38D, .p = kM8 | test::kFlagZ},
         .memory = {{0x7E38A0, {1, 1, 0xAD, 0x35}}, {0x7E38BE, {0xAD, 0x35, 2, 2}}}},

        heldStore("STA al at $C0:4515, line 240: back to $C0:4513", 0xC04515, {0x8F, 0x00, 0x10, 0x7E},
                  lineAndBlank<240, false>, 0xC04513),
        heldStore("line 241: stored", 0xC04515, {0x8F, 0x00, 0x10, 0x7E}, lineAndBlank<241, false>, {}),
        heldStore("line 242: back", 0xC04515, {0x8F, 0x00, 0x10, 0x7E}, lineAndBlank<242, false>, 0xC04513),
        heldStore("STA a at $C0:074D, line 100: skipped to $C0:0750", 0xC0074D, {0x8D, 0x00, 0x10},
                  lineAndBlank<100, false>, 0xC00750),
        heldStore("line 0: skipped", 0xC0074D, {0x8D, 0x00, 0x10}, lineAndBlank<0, false>, 0xC00750),
        heldStore("line 223: skipped", 0xC0074D, {0x8D, 0x00, 0x10}, lineAndBlank<223, false>, 0xC00750),
        heldStore("line 224 (vertical blank): stored", 0xC0074D, {0x8D, 0x00, 0x10}, lineAndBlank<224, false>, {}),
        heldStore("line 100 in forced blank: stored", 0xC0074D, {0x8D, 0x00, 0x10}, lineAndBlank<100, true>, {}),
        {.name = "STA a at $EF:B5B2: A's low byte $2C",
         .title = 4368,
         .map = TitleMap::Mapping21,
         .code = {{0xEFB5B2, {0x8D, 0x00, 0x10}}},
         .before = {.a = 0x1234, .dbr = 0x7E, .pc = 0xEFB5B2},
         .expect = {.a = 0x122C, .pc = 0xEFB5B5},
         .memory = {{0x7E1000, {0x2C, 0x12}}}},
    };
    // Each case is run, and its registers, memory and hooks are checked.
    runTitleCases(cases);
}

// Checks that the variants behave like the default handlers except at their trigger sites.
TEST(Family4368, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4368}); }

}  // namespace family4368_tests
}  // namespace KMRD::testing
