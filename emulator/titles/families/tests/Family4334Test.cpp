// Family 4334: the video-RAM and work-RAM blocks swapped and the video-RAM block put back, the
// brightness lowered, and the three reference palettes recognised.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "emulator/titles/families/Family4334.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4334_tests {

using test::kM8;

// The block goes into work RAM at $75C0 before a row runs; ramBlockAfter checks the same 320 bytes
// through the bus at $7E:75C0 afterwards.
WorkRamBytes ramBlock(const std::array<uint8_t, 320>& bytes) { return {0x75C0, {bytes.begin(), bytes.end()}}; }
BusBytes ramBlockAfter(const std::array<uint8_t, 320>& bytes) { return {0x7E75C0, {bytes.begin(), bytes.end()}}; }
// 24 words of video RAM from word address $3A00: the block that the swap and the restore compare
// and replace.
VramWords vramBlock(const std::array<uint16_t, 24>& words) { return {0x3A00, {words.begin(), words.end()}}; }
// Value-initialised blocks; the rows that expect them kept rely on them matching no reference
// block.
const std::array<uint8_t, 320> kOtherRam{};
const std::array<uint16_t, 24> kOtherVram{};

// LDA #$12 at $13:FCD0 (8-bit A) on the blocks given; the blocks after.
TitleCase swapIn(const std::string& name, const std::array<uint8_t, 320>& ram, const std::array<uint16_t, 24>& vram,
                 const std::array<uint8_t, 320>& ramAfter, const std::array<uint16_t, 24>& vramAfter) {
    // The LDA only loads $12 into A. Going by the rows, the blocks are swapped only when both the
    // work-RAM and the video-RAM block match their references; one match alone leaves both as they
    // were.
    return {.name = rowName(name),
            .title = 4334,
            .code = {{0x13FCD0, {0xA9, 0x12}}},
            .before = {.a = 0x0000, .pc = 0x13FCD0, .p = kM8},
            .workRam = {ramBlock(ram)},
            .vram = {vramBlock(vram)},
            .expect = {.a = 0x0012, .pc = 0x13FCD2},
            .memory = {ramBlockAfter(ramAfter)},
            .expectVram = {vramBlock(vramAfter)}};
}

// STZ $10 at $00:AC30 (8-bit A).
TitleCase restore(const std::string& name, const std::array<uint16_t, 24>& vram, const std::array<uint16_t, 24>& vramAfter) {
    // $0010 starts at $55 so the STZ is seen to store $00. Work RAM already holds the replacement
    // and must stay so, while video RAM gets the game's block back only if it holds the
    // replacement.
    return {.name = rowName(name),
            .title = 4334,
            .code = {{0x00AC30, {0x64, 0x10}}},
            .before = {.pc = 0x00AC30, .p = kM8},
            .workRam = {{0x0010, {0x55}}, ramBlock(titles::family4334RamReplacement)},
            .vram = {vramBlock(vram)},
            .expect = {.pc = 0x00AC32},
            .memory = {{0x7E0010, {0x00}}, ramBlockAfter(titles::family4334RamReplacement)},
            .expectVram = {vramBlock(vramAfter)}};
}

// STA $7E1000,X at $13:FEC9 (8-bit A).
TitleCase brightness(uint16_t x, uint16_t a, uint8_t stored) {
    // With 8-bit A only A's low byte changes, so the high byte is expected as it was. For example,
    // X $0501 with A $12E0 stores $FF, but X $0500 stores $E0 unchanged.
    return {.name = rowName("X " + std::to_string(x) + ", A " + std::to_string(a)),
            .title = 4334,
            .code = {{0x13FEC9, {0x9F, 0x00, 0x10, 0x7E}}},
            .before = {.a = a, .x = x, .pc = 0x13FEC9, .p = kM8},
            .expect = {.a = uint16_t((a & 0xFF00) | stored), .pc = 0x13FECD},
            .memory = {{0x7E1000u + x, {stored}}}};
}

// The colours of a reference palette placed in colour RAM.
std::vector<CgramColours> palette(std::initializer_list<std::pair<uint8_t, uint8_t>> runs, std::span<const uint16_t> colours,
                                  bool off = false) {
    // Each run is a (first colour, count) pair, and the runs take their colours from `colours` in
    // order. For example, {{20, 4}, {48, 48}} puts colours 0-3 at 20 and 4-51 at 48, so the span
    // must hold the sum of the counts.
    std::vector<CgramColours> placed;
    size_t next = 0;
    for (const auto& [first, count] : runs) {
        placed.push_back({first, {colours.begin() + next, colours.begin() + next + count}});
        next += count;
    }
    // Flipping the low bit of the last placed colour makes exactly one colour differ from the
    // reference. It needs at least one run, and that last run must be non-empty.
    if (off) placed.back().colours.back() ^= 1;
    return placed;
}

// BRA +$02 at $13:F3C3 with the state bytes and the colours given; A's low byte and $1B6E-$1B6F after.
TitleCase paletteTest(const std::string& name, std::vector<uint8_t> state, std::vector<CgramColours> colours, uint8_t aLow,
                      std::vector<uint8_t> flags) {
    // The BRA +$02 lands at $F3C7. $1B6E-$1B6F start as $11 $22, so a row expecting those bytes
    // saw no change, and A's high byte $44 must stay.
    return {.name = rowName(name),
            .title = 4334,
            .code = {{0x93F3C3, {0x80, 0x02}}},
            .before = {.a = 0x4411, .pc = 0x93F3C3, .p = kM8},
            .workRam = {{0x1D15, std::move(state)}, {0x1B6E, {0x11, 0x22}}},
            .cgram = std::move(colours),
            .expect = {.a = uint16_t(0x4400 | aLow), .pc = 0x93F3C7},
            .memory = {{0x7E1B6E, std::move(flags)}}};
}

TEST(Family4334, Cases) {
    using namespace titles;
    // `kept` is the starting value of $1B6E-$1B6F; `set` is what a recognised palette leaves
    // there.
    const std::vector<uint8_t> state = {0x02, 0x93, 0xE0}, set = {0x00, 0x93}, kept = {0x11, 0x22};
    // The run counts come to 52 colours for the first reference, 36 for the second and 112 for the
    // third.
    const auto p1 = palette({{20, 4}, {48, 48}}, family4334Palette1);
    const auto p2 = palette({{16, 4}, {48, 32}}, family4334Palette2);
    const auto p3 = palette({{16, 112}}, family4334Palette3);
    std::vector<TitleCase> cases = {
        swapIn("both blocks: swapped", family4334RamReference, family4334VramBlock, family4334RamReplacement,
               family4334VramReplacement),
        swapIn("work RAM only: kept", family4334RamReference, kOtherVram, family4334RamReference, kOtherVram),
        swapIn("video RAM only: kept", kOtherRam, family4334VramBlock, kOtherRam, family4334VramBlock),
        restore("the replacement: the game's block back, work RAM kept", family4334VramReplacement, family4334VramBlock),
        restore("another block: kept", kOtherVram, kOtherVram),

        brightness(0x0501, 0x12E0, 0xFF),
        brightness(0x0501, 0x12E1, 0xE1),
        brightness(0x0500, 0x12E0, 0xE0),

        paletteTest("first reference: $E5", state, p1, 0xE5, set),
        paletteTest("second reference: $E7", state, p2, 0xE7, set),
        paletteTest("third reference: $E7", state, p3, 0xE7, set),
        paletteTest("first reference, one colour off", state, palette({{20, 4}, {48, 48}}, family4334Palette1, true),
                    0x11, kept),
        paletteTest("third reference, one colour off", state, palette({{16, 112}}, family4334Palette3, true), 0x11, kept),
        paletteTest("state bytes differ", {0x02, 0x93, 0xE1}, p1, 0x11, kept),
    };
    runTitleCases(cases);
}

TEST(Family4334, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4334}); }

}  // namespace family4334_tests
}  // namespace KMRD::testing
