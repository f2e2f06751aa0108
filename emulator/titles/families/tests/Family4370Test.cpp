// Family 4370: the palette kept at two save sites, brightened during the effect and restored, and the
// two lowered brightness values, for its three titles.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/titles/families/Family4370.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4370_tests {

using test::kM8;

// Per-title addresses of the save JSR, the brightening SEP, the intensity store and the select
// store.
struct Sites {
    uint16_t title;
    uint32_t save, brighten, intensity, select;
};
// Titles 4370 and 4375 differ only in the intensity address. Title 4376 has its own save, brighten
// and select addresses.
constexpr Sites kSites[] = {{4370, 0x009615, 0x009621, 0x299A9E, 0x00C02F},
                            {4375, 0x009615, 0x009621, 0x299A96, 0x00C02F},
                            {4376, 0x0095DF, 0x0095EB, 0x299A9E, 0x00BFEE}};

// Work RAM $0300-$04FF: colour n is $1000 + n.
std::vector<uint8_t> gamePalette() {
    // 512 bytes, low byte first. Since n is below 256, n >> 8 is 0, so every high byte is $10:
    // colour 0 is $1000 and colour 255 is $10FF.
    std::vector<uint8_t> bytes;
    for (unsigned n = 0; n < 256; ++n) bytes.insert(bytes.end(), {uint8_t(n), uint8_t(0x10 + (n >> 8))});
    return bytes;
}

// Kept colours: $0000 for even n, $7C00 for odd n.
void keptPalette(System& sys) {
    // Even colours are $0000 and odd ones $7C00, so the brightened or restored colours can be told
    // apart from the game palette.
    for (unsigned n = 0; n < 256; ++n) {
        sys.titleHooks.t4370_savedPalette[2 * n] = 0;
        sys.titleHooks.t4370_savedPalette[2 * n + 1] = n & 1 ? 0x7C : 0;
    }
}

// Zeroing all 512 bytes means a kept colour of 0 shows that the save did not happen.
void clearedKeptPalette(System& sys) { std::memset(sys.titleHooks.t4370_savedPalette, 0, 512); }

// Kept colour n as a hook value.
template <unsigned N>
HookValue kept(uint16_t value) {
    // Reads kept colour N from the hook's byte array, low byte first. For example, kept<255> reads
    // bytes 510 and 511.
    return {"t4370_savedPalette colour",
            [](const System& s) -> int64_t {
                return s.titleHooks.t4370_savedPalette[2 * N] | s.titleHooks.t4370_savedPalette[2 * N + 1] << 8;
            },
            value};
}

// Places the game palette at $0300, `word` at $1FAD and `byte` at $0058. Only $0405 with 2 counts
// as the effect at the JSR and SEP sites in these cases.
std::vector<WorkRamBytes> effect(uint16_t word, uint8_t byte) {
    return {{0x0300, gamePalette()}, {0x1FAD, {uint8_t(word), uint8_t(word >> 8)}}, {0x0058, {byte}}};
}

// `code` at `at`: colours 0, 255 kept or not.
TitleCase save(const std::string& name, uint16_t title, uint32_t at, std::vector<uint8_t> code, uint32_t pcAfter,
               std::vector<WorkRamBytes> ram, bool saved) {
    const uint16_t stackAfter = code[0] == 0x22 ? 0x01ED : 0x01EE;  // JSL pushes three bytes, JSR two
    // Colours 0 and 255 are expected as $1000 and $10FF when kept, or 0 when not.
    return {.name = rowName(name),
            .title = title,
            .code = {{at, std::move(code)}},
            .before = {.s = 0x01F0, .pc = at},
            .workRam = std::move(ram),
            .prepare = clearedKeptPalette,
            .expect = {.s = stackAfter, .pc = pcAfter},
            .hooks = {kept<0>(saved ? 0x1000 : 0), kept<255>(saved ? 0x10FF : 0)}};
}

// Colour n of the game palette sits at $7E0300 + 2n.
BusBytes colourAt(unsigned n, uint16_t c) { return {0x7E0300 + 2 * n, {uint8_t(c), uint8_t(c >> 8)}}; }

// SEP #$20 at `at` with $1FAD and $0058: the colours after.
TitleCase brighten(const std::string& name, uint16_t title, uint32_t at, uint16_t word, uint8_t byte, bool done) {
    // Half-way to white: black gives 15.5 + 0.49999, so (15, 15, 15) = $3DEF; $7C00 gives (15, 15, 31)
    // = $7DEF.
    std::vector<BusBytes> after = {colourAt(128, 0x1080), colourAt(191, 0x10BF)};
    // The brightened colours come from the kept palette, not the game palette: colour 0 (kept
    // $0000) becomes $3DEF and colour 127 (kept $7C00) becomes $7DEF. Colours 128 and 191 keep
    // their game values $1080 and $10BF.
    if (done) after.insert(after.end(), {colourAt(0, 0x3DEF), colourAt(127, 0x7DEF), colourAt(192, 0x3DEF), colourAt(255, 0x7DEF)});
    else after.insert(after.end(), {colourAt(0, 0x1000), colourAt(127, 0x107F), colourAt(192, 0x10C0), colourAt(255, 0x10FF)});
    // SEP #$20 sets M, so P is expected as kM8 and the PC moves two bytes.
    return {.name = rowName(name),
            .title = title,
            .code = {{at, {0xE2, 0x20}}},
            .before = {.pc = at},
            .workRam = effect(word, byte),
            .prepare = keptPalette,
            .expect = {.pc = at + 2, .p = kM8},
            .memory = std::move(after)};
}

// STA $1000 (A `a`, 8-bit) at `at`, D $0100 with `direct` at D + $27: `stored`.
TitleCase store(const std::string& name, uint16_t title, uint32_t at, uint16_t a, uint8_t direct, uint8_t stored) {
    // With D $0100, the direct-page byte at D + $27 is work RAM $0127. Only A's low byte changes;
    // the high byte is kept.
    return {.name = rowName(name),
            .title = title,
            .code = {{at, {0x8D, 0x00, 0x10}}},
            .before = {.a = a, .d = 0x0100, .dbr = 0x7E, .pc = at, .p = kM8},
            .workRam = {{0x0127, {direct}}},
            .expect = {.a = uint16_t((a & 0xFF00) | stored), .pc = at + 3},
            .memory = {{0x7E1000, {stored}}}};
}

TEST(Family4370, Cases) {
    std::vector<TitleCase> cases;
    // The JSL at $2F:FB65 keeps the palette even with effect(0, 0). In bank $AF the site is not
    // recognised.
    cases.push_back(save("JSL at $2F:FB65: kept", 4370, 0x2FFB65, {0x22, 0x00, 0x90, 0x2F}, 0x2F9000, effect(0, 0), true));
    cases.push_back(save("JSL at $AF:FB65 (24-bit form): not kept", 4370, 0xAFFB65, {0x22, 0x00, 0x90, 0x2F}, 0x2F9000,
                         effect(0, 0), false));
    // Each title is checked at its own sites, with the same conditions.
    for (const Sites& t : kSites) {
        const std::string title = "title " + std::to_string(t.title) + ": ";
        // JSR stays in the bank of the save site, so it lands at $9000 in that bank.
        const uint32_t call = (t.save & 0xFF0000) | 0x9000;
        cases.push_back(save(title + "JSR in the effect: kept", t.title, t.save, {0x20, 0x00, 0x90}, call, effect(0x0405, 2), true));
        cases.push_back(save(title + "JSR with $1FAD = $0406: not kept", t.title, t.save, {0x20, 0x00, 0x90}, call,
                             effect(0x0406, 2), false));
        cases.push_back(save(title + "JSR with $0058 = 3: not kept", t.title, t.save, {0x20, 0x00, 0x90}, call,
                             effect(0x0405, 3), false));
        cases.push_back(brighten(title + "SEP in the effect: 0-127 and 192-255 brightened", t.title, t.brighten, 0x0405, 2, true));
        cases.push_back(brighten(title + "SEP with $1FAD = $0406: nothing", t.title, t.brighten, 0x0406, 2, false));
        cases.push_back(brighten(title + "SEP with $0058 = 1: nothing", t.title, t.brighten, 0x0405, 1, false));
        // Intensity: bits 5-7 kept, bits 0-4 through the table (5 from 17 on).
        const std::pair<uint16_t, uint8_t> intensities[] = {{0x12F4, 0xE5}, {0x1204, 0x01}, {0x1201, 0x00},
                                                            {0x1210, 0x05}, {0x1211, 0x05}, {0x125F, 0x45}};
        // For example, $F4: bits 5-7 give $E0, and the low five bits $14 map to 5, so $E5 is
        // stored. $5F gives $40 | 5 = $45.
        for (const auto& [a, stored] : intensities)
            cases.push_back(store(title + "intensity $" + test::hexText(a & 0xFF, 2), t.title, t.intensity, a, 0, stored));
        // Bank $A9 is $29 with bit 7 set, and it still maps the intensity.
        cases.push_back(store(title + "intensity in the mirror bank $A9", t.title, t.intensity | 0x800000, 0x1214, 0, 0x05));
        // Direct values 1, 4 and 7 select 8; 0, 2 and 8 select 0.
        for (const uint8_t d : {1, 4, 7})
            cases.push_back(store(title + "select with " + std::to_string(d) + ": 8", t.title, t.select, 0x12FF, d, 8));
        for (const uint8_t d : {0, 2, 8})
            cases.push_back(store(title + "select with " + std::to_string(d) + ": 0", t.title, t.select, 0x12FF, d, 0));
    }
    // The select address of title 4376 does nothing under title 4370, so $FF is stored unchanged.
    cases.push_back(store("4370 at 4376's select site: stored as is", 4370, 0x00BFEE, 0x12FF, 1, 0xFF));
    // REP #$30 at $2F:FB7D under title 4375 clears M and X. It writes the whole kept palette back
    // over the game palette, so even colours become $0000 (colour 128 included) and odd colours
    // become $7C00.
    cases.push_back({.name = "REP at $2F:FB7D: the kept palette back",
                     .title = 4375,
                     .code = {{0x2FFB7D, {0xC2, 0x30}}},
                     .before = {.pc = 0x2FFB7D, .p = test::kAll8},
                     .workRam = effect(0, 0),
                     .prepare = keptPalette,
                     .expect = {.pc = 0x2FFB7F, .p = 0},
                     .memory = {colourAt(0, 0x0000), colourAt(1, 0x7C00), colourAt(128, 0), colourAt(255, 0x7C00)}});
    // Each case is run and checked.
    runTitleCases(cases);
}

// Checks that the variants of all three titles behave like the default handlers except at their
// trigger sites.
TEST(Family4370, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4370, 4375, 4376}); }

}  // namespace family4370_tests
}  // namespace KMRD::testing
