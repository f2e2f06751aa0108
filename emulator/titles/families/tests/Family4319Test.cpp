// Family 4319: the fade level from the jump index, its clearing, the dimmed branch sites and the grey
// palette buffer on the recognised screen, for the three titles' addresses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/families/Family4319.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4319_tests {

using test::kAll8;

constexpr uint16_t kNoLevel = 0xFFFF;  // a level the hook never sets: left alone

template <uint16_t Level>
void withLevel(System& sys) {
    sys.titleHooks.t4319_fadeLevel = Level;
}

HookValue level(int64_t value) { return KMRD_HOOK_FIELD(t4319_fadeLevel, value); }

// JSR ($9000,X) at the dispatch site: the pointer at $D2:9000 + X leads to $D2:C000.
TitleCase dispatch(uint16_t title, uint32_t at, uint16_t x, uint16_t after) {
    const uint32_t pointer = 0xD29000 + x;
    return {.name = rowName("title " + std::to_string(title) + " X " + std::to_string(x)),
            .title = title,
            .map = TitleMap::Accelerator,
            .code = {{at, {0xFC, 0x00, 0x90}}, {pointer, {0x00, 0xC0}}},
            .before = {.x = x, .s = 0x01F0, .pc = at},
            .prepare = withLevel<kNoLevel>,
            .expect = {.s = 0x01EE, .pc = 0xD2C000},
            .hooks = {level(after)}};
}

// Fixed colour white before the branch, so a black write shows.
template <uint16_t Level>
void whiteFixedColourAndLevel(System& sys) {
    KPPU::writeIO(sys.ppu, 0x2132, 0xFF);
    sys.titleHooks.t4319_fadeLevel = Level;
}

// BRA +$10 at `at`, D = $0100: the byte at $01C3 and the fixed colour after.
TitleCase dimSite(const std::string& name, uint16_t title, uint32_t at, void (*prepare)(System&), uint8_t brightness,
                  uint16_t fixedColour) {
    return {.name = rowName(name),
            .title = title,
            .map = TitleMap::Accelerator,
            .code = {{at, {0x80, 0x10}}},
            .before = {.d = 0x0100, .pc = at},
            .workRam = {{0x01C3, {0x0F}}},
            .prepare = prepare,
            .expect = {.pc = at + 0x12},
            .memory = {{0x7E01C3, {brightness}}},
            .hooks = {{"fixed colour", [](const System& s) -> int64_t { return s.ppu.aCgram[256]; }, fixedColour}}};
}

// BG3's first screen at `mapRegister` ($2109), holding the reference block, one entry changed when
// `off`.
std::vector<VramWords> screenBlock(uint16_t mapWord, bool off) {
    std::vector<VramWords> rows;
    for (int row = 0; row < 10; ++row) {
        std::vector<uint16_t> words(titles::family4319TilemapReference.begin() + row * 10,
                                    titles::family4319TilemapReference.begin() + row * 10 + 10);
        if (off && row == 9) words[9] ^= 0x0001;
        rows.push_back({uint16_t(mapWord + (18 + row) * 32 + 12), words});
    }
    return rows;
}

template <uint8_t MapRegister>
void bg3MapAt(System& sys) {
    KPPU::writeIO(sys.ppu, 0x2109, MapRegister);
}

// SEP #$30 at `at` with the palette buffer holding $1111.
TitleCase screenCheck(const std::string& name, uint16_t title, uint32_t at, std::vector<VramWords> vram,
                      void (*prepare)(System&), bool grey) {
    const uint8_t low = grey ? 0x6B : 0x11, high = grey ? 0x2D : 0x11;
    std::vector<uint8_t> buffer(512);
    for (size_t i = 0; i < buffer.size(); i += 2) buffer[i] = low, buffer[i + 1] = high;
    return {.name = rowName(name),
            .title = title,
            .map = TitleMap::Accelerator,
            .code = {{at, {0xE2, 0x30}}},
            .before = {.pc = at, .p = 0},
            .workRam = {{0x0500, std::vector<uint8_t>(512, 0x11)}},
            .vram = std::move(vram),
            .prepare = prepare,
            .expect = {.pc = at + 2, .p = kAll8},
            .memory = {{0x7E0500, buffer}}};
}

TEST(Family4319, Cases) {
    const uint16_t white = colour::make(31, 31, 31);
    std::vector<TitleCase> cases = {
        dispatch(4319, 0xD2B7A7, 22, 10),
        dispatch(4319, 0xD2B7A7, 20, 11),
        dispatch(4319, 0xD2B7A7, 42, 12),
        dispatch(4319, 0xD2B7A7, 40, 13),
        dispatch(4319, 0xD2B7A7, 38, 14),
        dispatch(4319, 0xD2B7A7, 44, 15),
        dispatch(4319, 0xD2B7A7, 56, 0),
        dispatch(4319, 0xD2B7A7, 0, 0),
        dispatch(4319, 0xD2B7A7, 2, kNoLevel),
        dispatch(4319, 0xD2B7A7, 23, kNoLevel),
        dispatch(4319, 0xD2B7A7, 58, kNoLevel),
        dispatch(4320, 0xD2B7A7, 4, 15),
        dispatch(4405, 0xD2C11E, 22, 10),
        dispatch(4405, 0xD2B7A7, 22, kNoLevel),

        {.name = "STZ at $00:FF90 ends the effect",
         .title = 4319,
         .map = TitleMap::Accelerator,
         .code = {{0x00FF90, {0x9C, 0x00, 0x10}}},
         .before = {.pc = 0x00FF90},
         .workRam = {{0x1000, {0xAA, 0xAA}}},
         .prepare = withLevel<12>,
         .expect = {.pc = 0x00FF93},
         .memory = {{0x7E1000, {0, 0}}},
         .hooks = {level(0)}},

        dimSite("site A, level 0: nothing", 4319, 0xD2B838, whiteFixedColourAndLevel<0>, 0x0F, white),
        dimSite("site A, level 12: brightness only", 4319, 0xD2B838, whiteFixedColourAndLevel<12>, 0x17, white),
        dimSite("site B, level 12: brightness and black", 4319, 0xD2B875, whiteFixedColourAndLevel<12>, 0x17, 0),
        dimSite("site C, level 10", 4320, 0xD2B88D, whiteFixedColourAndLevel<10>, 0x17, 0),
        dimSite("site C, level 0", 4319, 0xD2B88D, whiteFixedColourAndLevel<0>, 0x0F, white),
        dimSite("4405 site B", 4405, 0xD2C1EC, whiteFixedColourAndLevel<13>, 0x17, 0),
        dimSite("4405 at 4319's site B: nothing", 4405, 0xD2B875, whiteFixedColourAndLevel<13>, 0x0F, white),

        screenCheck("site A, the screen matches: grey", 4319, 0xC0659C, screenBlock(0x0400, false), bg3MapAt<0x04>, true),
        screenCheck("site B, one entry differs: kept", 4319, 0xC065FF, screenBlock(0x0400, true), bg3MapAt<0x04>, false),
        screenCheck("4320 site B", 4320, 0xC065F9, screenBlock(0x0400, false), bg3MapAt<0x04>, true),
        screenCheck("4405 site A", 4405, 0xC06586, screenBlock(0x0400, false), bg3MapAt<0x04>, true),
        screenCheck("4405 at 4319's site A: kept", 4405, 0xC0659C, screenBlock(0x0400, false), bg3MapAt<0x04>, false),
        // The screen at the last 1 K words of video RAM; a 64 x 64 map reads its first screen only.
        screenCheck("the map at the top of video RAM", 4319, 0xC0659C, screenBlock(0x7C00, false), bg3MapAt<0x7F>, true),
    };
    runTitleCases(cases);
}

TEST(Family4319, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4319, 4320, 4405}); }

}  // namespace family4319_tests
}  // namespace KMRD::testing
