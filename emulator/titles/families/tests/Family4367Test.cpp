// Family 4367: the replaced tile on BG2 vertical scroll 191, the blend arming and its target colour,
// and the two flash stores blended instead of stored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/titles/families/Family4367.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4367_tests {

using test::kM8;

// The reference palettes are copied into byte vectors so they can be placed in work RAM at $2182
// by `arming`.
const std::vector<uint8_t> kPaletteA(titles::family4367PaletteA.begin(), titles::family4367PaletteA.end());
const std::vector<uint8_t> kPaletteB(titles::family4367PaletteB.begin(), titles::family4367PaletteB.end());
// A palette of 14 bytes of $11 that matches neither reference, so the arming cases with it show
// what happens when the palette is not recognised.
const std::vector<uint8_t> kOtherPalette(14, 0x11);

// Used as a case's `prepare` step to set both blend hooks before the first instruction runs. For
// example, hooks<1, 0x318C> starts the case already armed with target $318C.
template <int32_t Armed, int32_t Target>
void hooks(System& sys) {
    sys.titleHooks.t4367_blendArmed = Armed;
    sys.titleHooks.t4367_targetColour = Target;
}

// Sets the vertical offset of layers[1] before the PHX runs. In the cases below, only 191 lets the
// tile be replaced; 190 and 192 leave it kept.
template <uint16_t Scroll>
void bg2Scroll(System& sys) {
    sys.ppu.layers[1].nVofs = Scroll;
}

// PHX at `at` over the tile at $7AC0 (the reference, or with one word off): the tile replaced or kept.
TitleCase tileSite(const char* name, uint32_t at, void (*scroll)(System&), bool reference, bool replaced) {
    // The tile at $7AC0 starts as the reference words. Flipping bit 0 of word 31 makes a near miss
    // that must not be recognised.
    std::vector<uint16_t> before(titles::family4367TileReference.begin(), titles::family4367TileReference.end());
    if (!reference) before[31] ^= 1;
    const std::vector<uint16_t> tile(titles::pCgx580_1.begin(), titles::pCgx580_1.end());
    // PHX with 16-bit X pushes two bytes: S goes from $01F0 to $01EE, and $34, $12 land at $7E01EF
    // (low byte first). The video RAM at $7AC0 then holds either the replacement tile or the
    // unchanged words.
    return {.name = name,
            .title = 4367,
            .code = {{at, {0xDA}}},
            .before = {.x = 0x1234, .s = 0x01F0, .pc = at},
            .vram = {{0x7AC0, before}},
            .prepare = scroll,
            .expect = {.s = 0x01EE, .pc = at + 1},
            .memory = {{0x7E01EF, {0x34, 0x12}}},
            .expectVram = {{0x7AC0, replaced ? tile : before}}};
}

// `code` at `at` with the palette at $2182 and the hook state before: the state after.
TitleCase arming(const char* name, uint32_t at, std::vector<uint8_t> code, std::vector<uint8_t> palette,
                 void (*state)(System&), int32_t armed, int32_t target) {
    // The length of the single instruction, used to compute the PC expected after it.
    const uint32_t length = uint32_t(code.size());
    // The loads read 0 and set Z; SEI sets I.
    const uint8_t flags = code[0] == 0x78 ? test::kFlagI : test::kFlagZ;
    // Work-RAM byte $0000 is 0, so LDA $7E0000,X with X 0 reads 0, just as LDA #$00 does. Only one
    // instruction runs, and both hook fields are checked afterwards.
    return {.name = name,
            .title = 4367,
            .code = {{at, std::move(code)}},
            .before = {.pc = at, .p = kM8},
            .workRam = {{0x0000, {0x00}}, {0x2182, std::move(palette)}},
            .prepare = state,
            .run = instructions(1),
            .expect = {.pc = at + length, .p = uint8_t(kM8 | flags)},
            .hooks = {KMRD_HOOK_FIELD(t4367_blendArmed, armed), KMRD_HOOK_FIELD(t4367_targetColour, target)}};
}

// STA $7E1000,X (16-bit A, X $0010) at `at`: stored at $1010, or the colours at `blended` (work-RAM
// offsets, all $0000 or $7C00 before) blended with PC at `next`.
struct FlashStore {
    // Case name, and the address of the four-byte STA.
    const char* name;
    uint32_t at;
    // The value in 16-bit A. It is stored, or used as the blend target when the store is blended.
    uint16_t a;
    // Sets the hook state before the store.
    void (*state)(System&);
    // Colours placed in work RAM before the store; they are what gets blended.
    std::vector<WorkRamBytes> colours;
    // When set, the store is blended instead: $1010 keeps its $5A5A and the PC goes here. When
    // empty, the PC simply steps past the instruction.
    std::optional<uint32_t> next;
    // Expected bytes after the case, besides $7E1010.
    std::vector<BusBytes> after;
    // Expected blend-armed hook after the store; the blend can disarm it.
    int32_t armedAfter;
};

TitleCase flashStore(const FlashStore& f) {
    // $1010 (X $0010 plus $1000) is preset to $5A5A, so a store that was not made stays visible.
    std::vector<WorkRamBytes> ram = f.colours;
    ram.push_back({0x1010, {0x5A, 0x5A}});
    // If blended, $1010 must still hold $5A5A; otherwise it holds A low byte then high byte. For
    // example, A $03FF gives $FF, $03.
    std::vector<BusBytes> after = f.after;
    if (f.next) after.push_back({0x7E1010, {0x5A, 0x5A}});
    else after.push_back({0x7E1010, {uint8_t(f.a), uint8_t(f.a >> 8)}});
    // The bytes $9F $00 $10 $7E encode STA $7E1000,X.
    return {.name = f.name,
            .title = 4367,
            .code = {{f.at, {0x9F, 0x00, 0x10, 0x7E}}},
            .before = {.a = f.a, .x = 0x0010, .pc = f.at},
            .workRam = std::move(ram),
            .prepare = f.state,
            .expect = {.pc = f.next ? *f.next : f.at + 4},
            .memory = std::move(after),
            .hooks = {KMRD_HOOK_FIELD(t4367_blendArmed, f.armedAfter)}};
}

TEST(Family4367, Cases) {
    // Four colours alternating $0000 and $7C00 (low byte first), 32 bytes apart. The blend turns
    // them into the values worked out in the comment inside the case list.
    const std::vector<WorkRamBytes> flashColours = {
        {0x2190, {0x00, 0x00}}, {0x21B0, {0x00, 0x7C}}, {0x21D0, {0x00, 0x00}}, {0x21F0, {0x00, 0x7C}}};
    // The cases cover the tile site, then the SEI and load sites that set the blend hooks, then
    // the two flash stores. The bank $80 and $A2 forms are kept unchanged, while the bank $81
    // store site still blends.
    std::vector<TitleCase> cases = {
        tileSite("PHX at $22:C6F9, scroll 191, the reference: the tile replaced", 0x22C6F9, bg2Scroll<191>, true, true),
        tileSite("scroll 190: kept", 0x22C6F9, bg2Scroll<190>, true, false),
        tileSite("scroll 192: kept", 0x22C6F9, bg2Scroll<192>, true, false),
        tileSite("one word off: kept", 0x22C6F9, bg2Scroll<191>, false, false),
        tileSite("in the mirror bank $A2 (24-bit form): kept", 0xA2C6F9, bg2Scroll<191>, true, false),
        arming("SEI at $00:8000: disarmed, target white", 0x008000, {0x78}, kPaletteA, hooks<1, 0x318C>, 0, 0x7FFF),
        arming("SEI at $80:8000 (24-bit form): kept", 0x808000, {0x78}, kPaletteA, hooks<1, 0x318C>, 1, 0x318C),
        arming("LDA al,x at $01:F6C6, palette A: armed", 0x01F6C6, {0xBF, 0x00, 0x00, 0x7E}, kPaletteA, hooks<0, 0>, 1, 0),
        arming("LDA al,x at $81:F6C6, palette B: armed", 0x81F6C6, {0xBF, 0x00, 0x00, 0x7E}, kPaletteB, hooks<0, 0>, 1, 0),
        arming("LDA al,x, another palette: not armed", 0x01F6C6, {0xBF, 0x00, 0x00, 0x7E}, kOtherPalette, hooks<0, 0>, 0, 0),
        arming("LDA # at $01:F66F, palette A: $3DEF", 0x01F66F, {0xA9, 0x00}, kPaletteA, hooks<0, 0>, 0, 0x3DEF),
        arming("LDA # at $01:F66F, palette B: $318C", 0x01F66F, {0xA9, 0x00}, kPaletteB, hooks<0, 0>, 0, 0x318C),
        arming("LDA # at $01:F66F, another palette: white", 0x01F66F, {0xA9, 0x00}, kOtherPalette, hooks<0, 0>, 0, 0x7FFF),
        // $0000 toward white by 0.15: 31 x 0.15 + 0.5 = 5.15, so (5, 5, 5) = $14A5; $7C00 (blue 31) is
        // (5, 5, 31). Toward $03FF (31, 31, 0): $0000 becomes (5, 5, 0) = $00A5, and $7C00 (blue 31 -
        // 4.65 + 0.5 = 26.85) becomes (5, 5, 26) = $68A5.
        flashStore({"$03FF not armed: stored", 0x01F6CD, 0x03FF, hooks<0, 0x7FFF>, flashColours, {}, {}, 0}),
        flashStore({"$0000 armed: disarmed and stored", 0x01F6CD, 0x0000, hooks<1, 0x7FFF>, flashColours, {}, {}, 0}),
        flashStore({"$7FFF armed: four colours toward white, on at $F6DD", 0x01F6CD, 0x7FFF, hooks<1, 0x7FFF>,
                    flashColours, 0x01F6DD,
                    {{0x7E2190, {0xA5, 0x14}}, {0x7E21B0, {0xA5, 0x7C}}, {0x7E21D0, {0xA5, 0x14}}, {0x7E21F0, {0xA5, 0x7C}}},
                    1}),
        flashStore({"$03FF armed, mirror bank: toward $03FF, on at $81:F6DD", 0x81F6CD, 0x03FF, hooks<1, 0x7FFF>,
                    flashColours, 0x81F6DD,
                    {{0x7E2190, {0xA5, 0x00}}, {0x7E21B0, {0xA5, 0x68}}, {0x7E21D0, {0xA5, 0x00}}, {0x7E21F0, {0xA5, 0x68}}},
                    1}),
        flashStore({"$7FFE armed: stored", 0x01F6CD, 0x7FFE, hooks<1, 0x7FFF>, flashColours, {}, {}, 1}),
        // $0000 toward $318C (12, 12, 12) by 0.9: 10.8 + 0.5 = 11.3, so (11, 11, 11) = $2D6B.
        flashStore({"white at $01:F675: toward the target, on at $F679", 0x01F675, 0x7FFF, hooks<0, 0x318C>,
                    {{0x2010, {0x00, 0x00}}}, 0x01F679, {{0x7E2010, {0x6B, 0x2D}}}, 0}),
        flashStore({"$7FFE at $01:F675: stored", 0x01F675, 0x7FFE, hooks<0, 0x318C>, {}, {}, {}, 0}),
    };
    // Each case is run, and its CPU state, memory, video RAM and hooks are checked.
    runTitleCases(cases);
}

// Checks that the title's variants behave like the default handlers except at their trigger sites.
TEST(Family4367, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4367}); }

}  // namespace family4367_tests
}  // namespace KMRD::testing
