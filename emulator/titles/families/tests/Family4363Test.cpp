// Family 4363: the scenes' starts and ends, the brightness values stored per scene, the palette hooks
// behind the palette key, the fades, the colour patches, the held store, the resets and countdowns;
// and the whole block move of a cartridge.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "emulator/cpu/TitleTable.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Family4363.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4363_tests {

using test::kFlagZ;
using test::kM8;

// Tests how the hooks of title 4363, and of its variants 4364 and 4365, act when one instruction
// is stepped. Each row is a TitleCase run by runTitleCases, which gives the code bytes at an
// address, the registers before, seeded work RAM or CGRAM, and an optional prepare function that
// sets hook state. It then checks the registers, memory and named hook fields after the step.
// Builders such as rep, loadImmediate, loadPointer, store and ret make these rows, and hookState
// writes five hook fields at once. The Cartridge test instead runs a built image step by step,
// registering a variant that TearDown undoes.
HookValue scene(int64_t value) { return KMRD_HOOK_FIELD(t4363_scene, value); }
HookValue fadeWeight(int64_t value) { return KMRD_HOOK_FIELD(t4363_fadeWeight, value); }
HookValue passCount(int64_t value) { return KMRD_HOOK_FIELD(t4363_passCount, value); }
HookValue countdown(int64_t value) { return KMRD_HOOK_FIELD(t4363_countdown, value); }
HookValue paletteKey(int64_t value) { return KMRD_HOOK_FIELD(t4363_paletteKey, value); }

// Palette key used by most PaletteHooks rows. keyAt shows it is made from the three work-RAM bytes
// $02, $02, $6E at $AE91, read little-endian.
constexpr int32_t kKey = 0x6E0200;

// Template arguments in the order scene, fade weight, pass count, palette key and countdown, each
// defaulting to 0. Each instantiation is a plain function, so it can be passed where a row wants a
// void (*)(System&) prepare pointer.
template <int32_t Scene, int32_t Weight = 0, int32_t Pass = 0, int32_t Key = 0, int32_t Countdown = 0>
void hookState(System& sys) {
    TitleHookState& h = sys.titleHooks;
    // The comma operator keeps several assignments on one line; the hook state is assigned field
    // by field, so none of these five fields keeps an older value.
    h.t4363_scene = Scene, h.t4363_fadeWeight = Weight, h.t4363_passCount = Pass;
    h.t4363_paletteKey = Key, h.t4363_countdown = Countdown;
}

// Splits each word into its low byte then its high byte, the little-endian order of work RAM and
// CGRAM. For example {0x7FFF, 0x0001} gives FF 7F 01 00.
std::vector<uint8_t> wordBytes(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> bytes;
    for (const uint16_t w : words) bytes.push_back(uint8_t(w)), bytes.push_back(uint8_t(w >> 8));
    return bytes;
}
// Same little-endian split as wordBytes, but for `count` copies of one word. For example (0x7FFF,
// 15) gives 30 bytes, filling colours 1 to 15 when written from $2382.
std::vector<uint8_t> repeatedWord(uint16_t word, size_t count) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) bytes.push_back(uint8_t(word)), bytes.push_back(uint8_t(word >> 8));
    return bytes;
}

// Signature `n` (0-4) as the work-RAM bytes it compares; `off` flips its last compared byte.
WorkRamBytes signature(size_t n, bool off = false) {
    // Each table entry gives an offset `first` and a `length` of compared bytes, and only that
    // many bytes are copied out of `bytes`.
    const titles::PaletteSignature4363& s = titles::family4363PaletteSignatures[n];
    std::vector<uint8_t> bytes(s.bytes.begin(), s.bytes.begin() + s.length);
    // Flipping bit 0 of the last byte makes the signature differ by one byte, so a row using it
    // expects the hook not to fire.
    if (off) bytes.back() ^= 1;
    // The bytes are placed at work-RAM $20C2 plus the signature's own offset.
    return {uint32_t(0x20C2 + s.first), bytes};
}

// REP #$00 at `at`.
TitleCase rep(const std::string& name, uint16_t title, uint32_t at, uint8_t first, uint8_t second,
              void (*prepare)(System&), int64_t after) {
    // REP #$00 clears no flag, so the only visible register effect is PC + 2. The rest of the row
    // checks what the hook did. Work RAM gets `first` at $987C, 0 at $987D and `second` at $987E,
    // and the scene hook field must equal `after`.
    return {.name = rowName(name),
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xC2, 0x00}}},
            .before = {.pc = at},
            .workRam = {{0x987C, {first, 0, second}}},
            .prepare = prepare,
            .expect = {.pc = at + 2},
            .hooks = {scene(after)}};
}

// LDA #$01 (8-bit A) at `at` with A's low byte `a`.
TitleCase loadImmediate(const std::string& name, uint32_t at, uint8_t a, void (*prepare)(System&),
                        std::vector<HookValue> hooks, std::vector<WorkRamBytes> ram = {},
                        std::vector<BusBytes> memory = {}) {
    // A starts as $12 in the high byte and `a` in the low byte with 8-bit A, so the expected $1201
    // shows the load replaced only the low byte. Rows differ only in prepare, the seeded RAM and
    // the expected hooks.
    return {.name = rowName(name),
            .title = 4363,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xA9, 0x01}}},
            .before = {.a = uint16_t(0x1200 | a), .pc = at, .p = kM8},
            .workRam = std::move(ram),
            .prepare = prepare,
            .expect = {.a = 0x1201, .pc = at + 2},
            .memory = std::move(memory),
            .hooks = std::move(hooks)};
}

// LDA [$40] (16-bit A) at `at`, the pointer `pointer` reaching the word $1234 in ROM.
TitleCase loadPointer(const std::string& name, uint16_t title, uint32_t at, uint32_t pointer,
                      void (*prepare)(System&), std::vector<HookValue> hooks, std::vector<WorkRamBytes> ram = {},
                      std::vector<BusBytes> memory = {}) {
    // Writes the 24-bit pointer little-endian at direct page $40 for the long-indirect load. For
    // example $D1:7352 becomes 52 73 D1. The code map also places 34 12 at the pointer, so A must
    // read $1234.
    ram.push_back({0x0040, {uint8_t(pointer), uint8_t(pointer >> 8), uint8_t(pointer >> 16)}});
    return {.name = rowName(name),
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xA7, 0x40}}, {pointer, {0x34, 0x12}}},
            .before = {.pc = at},
            .workRam = std::move(ram),
            .prepare = prepare,
            .expect = {.a = 0x1234, .pc = at + 2},
            .memory = std::move(memory),
            .hooks = std::move(hooks)};
}

// STA $1000 at `at` (data bank 0, so work RAM $1000) with A and P given; `stored` is the A stored.
TitleCase store(const std::string& name, uint16_t title, uint32_t at, uint16_t a, uint16_t stored,
                void (*prepare)(System&), std::vector<HookValue> hooks = {}, uint8_t p = kM8, uint16_t y = 0,
                std::vector<WorkRamBytes> ram = {}) {
    // Builds the bytes expected at $7E:1000. With the M flag set only one byte is stored;
    // otherwise the high byte of `stored` follows. `stored` is also the A expected after the step,
    // so a hook that rewrites A before the store is checked in both places.
    std::vector<uint8_t> bytes = {uint8_t(stored)};
    if ((p & kM8) == 0) bytes.push_back(uint8_t(stored >> 8));
    return {.name = rowName(name),
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x8D, 0x00, 0x10}}},
            .before = {.a = a, .y = y, .pc = at, .p = p},
            .workRam = std::move(ram),
            .prepare = prepare,
            .expect = {.a = stored, .pc = at + 3},
            .memory = {{0x7E1000, bytes}},
            .hooks = std::move(hooks)};
}

// An RTS at `at` returning to $xx:9000.
TitleCase ret(const std::string& name, uint32_t at, void (*prepare)(System&), std::vector<HookValue> hooks,
              std::vector<WorkRamBytes> ram = {}, std::vector<BusBytes> memory = {}) {
    // Seeds the return address $8FFF at $01F1 and $01F2. RTS pulls it from S + 1 and adds one,
    // which gives $9000 in the current bank, and S goes from $01F0 to $01F2.
    ram.push_back({0x01F1, {0xFF, 0x8F}});
    return {.name = rowName(name),
            .title = 4363,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x60}}},
            .before = {.s = 0x01F0, .pc = at},
            .workRam = std::move(ram),
            .prepare = prepare,
            .expect = {.s = 0x01F2, .pc = (at & 0xFF0000) | 0x9000},
            .memory = std::move(memory),
            .hooks = std::move(hooks)};
}

class Family4363 : public ::testing::Test {
protected:
    // Restores the built-in families after every test, so the variant that Cartridge registers
    // with registerTitleVariant does not reach the other tests.
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

// Rows for the hooks that set the scene field. REP rows at the byte and word sites read $987C and
// $987E. LDA #$01 rows at $FD:E844 act on A and the scene. Indexed-store rows compare work RAM,
// and CGRAM colours from 80. Long-indirect load rows act on their pointer and bump or clear the
// pass count.
TEST_F(Family4363, SceneStarts) {
    // Two REP sites of 4363. The rows show that 4364 uses its own addresses ($C1:4749, $C1:4671),
    // and that 4365 acts on the word pair at 4363's word site.
    const uint32_t byteSite = 0xC146C4, wordSite = 0xC145EC;
    // STA $1000,Y with 8-bit A. The bytes the hook compares sit at $0521 plus Y's low byte only,
    // while the store goes to $7E:1000 plus the whole Y. For example, Y $0103 seeds $0524 and
    // stores at $7E:1103.
    const auto onStore = [](const char* name, uint8_t a, uint16_t y, std::vector<uint8_t> bytes,
                            std::vector<CgramColours> cgram, int64_t after) {
        return TitleCase{.name = name,
                         .title = 4363,
                         .map = TitleMap::Mapping21,
                         .code = {{0xC04ACC, {0x99, 0x00, 0x10}}},
                         .before = {.a = a, .y = y, .pc = 0xC04ACC, .p = kM8},
                         .workRam = {{uint32_t(0x0521 + (y & 0xFF)), std::move(bytes)}},
                         .cgram = std::move(cgram),
                         .expect = {.pc = 0xC04ACF},
                         .memory = {{uint32_t(0x7E1000 + y), {a}}},
                         .hooks = {scene(after)}};
    };
    // The expected CGRAM run starts with colour 80 set to black, followed by the family's scene
    // colours in order.
    std::vector<uint16_t> colours(titles::family4363SceneColours.begin(), titles::family4363SceneColours.end());
    colours.insert(colours.begin(), 0);  // colour 80
    // Flips bit 0 of the last colour of the run, which the row names colour 111, so the CGRAM
    // comparison must fail.
    std::vector<uint16_t> offColours = colours;
    offColours.back() ^= 1;
    // Sets colour 80 to 1, so only the black check fails while the table colours still match.
    std::vector<uint16_t> colour80Set = colours;
    colour80Set.front() = 1;
    // In the rows marked kept, hookState seeds a nonzero scene, so a rightly idle hook can be told
    // apart from one that wrote 0. Rows with no prepare and an expected scene of 0 show that
    // nothing was set from the cleared start.
    runTitleCases({
        rep("byte $66: 2384", 4363, byteSite, 0x66, 0, nullptr, 2384),
        rep("byte $78: 2385", 4363, byteSite, 0x78, 0, nullptr, 2385),
        rep("byte $62 with $987E $41: 6469", 4363, byteSite, 0x62, 0x41, nullptr, 6469),
        rep("byte $62 with $987E $40: kept", 4363, byteSite, 0x62, 0x40, hookState<2375>, 2375),
        rep("pair ($0D, $0A) at the byte site: the word decides, 2390", 4363, byteSite, 0x0D, 0x0A, nullptr, 2390),
        rep("pair ($18, $01): 2375", 4363, wordSite, 0x18, 0x01, nullptr, 2375),
        rep("pair ($79, $00): 2375", 4363, wordSite, 0x79, 0x00, nullptr, 2375),
        rep("pair ($0D, $0A): 2390", 4363, wordSite, 0x0D, 0x0A, nullptr, 2390),
        rep("pair ($13, $01): 2391", 4363, wordSite, 0x13, 0x01, nullptr, 2391),
        rep("pair ($26, $1C): 4193", 4363, wordSite, 0x26, 0x1C, nullptr, 4193),
        rep("pair ($26, $1D): kept", 4363, wordSite, 0x26, 0x1D, hookState<2385>, 2385),
        rep("byte $66 at the word site: kept", 4363, wordSite, 0x66, 0, nullptr, 0),
        rep("4364: byte $66 at $C1:4749", 4364, 0xC14749, 0x66, 0, nullptr, 2384),
        rep("4364: pair ($13, $01) at $C1:4671", 4364, 0xC14671, 0x13, 0x01, nullptr, 2391),
        rep("4364 at 4363's word site: kept", 4364, wordSite, 0x13, 0x01, nullptr, 0),
        rep("4365: pair ($13, $01)", 4365, wordSite, 0x13, 0x01, nullptr, 2391),
        loadImmediate("A 0 in scene 2374: 6470", 0xFDE844, 0, hookState<2374>, {scene(6470)}),
        loadImmediate("A 1 in scene 2374: kept", 0xFDE844, 1, hookState<2374>, {scene(2374)}),
        loadImmediate("A 0 in scene 2373: kept", 0xFDE844, 0, hookState<2373>, {scene(2373)}),
        onStore("$FF, $41 $2F .. 2, Y low byte 3: 2373", 0xFF, 0x0103, {0x41, 0x2F, 0, 0, 2}, {}, 2373),
        onStore("$FF, $41 $2F .. 3: none", 0xFF, 0x0003, {0x41, 0x2F, 0, 0, 3}, {}, 0),
        onStore("$66, $10 $8F: 2374", 0x66, 0x0000, {0x10, 0x8F}, {}, 2374),
        onStore("$66, $10 $8E: none", 0x66, 0x0000, {0x10, 0x8E}, {}, 0),
        onStore("0, $10 $70, the colours: 2376", 0x00, 0x0005, {0x10, 0x70}, {{80, colours}}, 2376),
        onStore("0, $10 $70, colour 111 off: none", 0x00, 0x0005, {0x10, 0x70}, {{80, offColours}}, 0),
        onStore("0, $10 $70, colour 80 not black: none", 0x00, 0x0005, {0x10, 0x70}, {{80, colour80Set}}, 0),
        loadPointer("$D1:7352 at $CD:1F3C: 2377", 4363, 0xCD1F3C, 0xD17352, nullptr, {scene(2377)}),
        loadPointer("4364: $D1:7352 at $CD:1F3C: 2377", 4364, 0xCD1F3C, 0xD17352, nullptr, {scene(2377)}),
        loadPointer("4365: $D1:7352 at $CD:1F3C: none", 4365, 0xCD1F3C, 0xD17352, nullptr, {scene(0)}),
        loadPointer("$D1:7353 at $CD:1F3C: none", 4363, 0xCD1F3C, 0xD17353, nullptr, {scene(0)}),
        loadPointer("script $D1:686A: 2386", 4363, 0xCD29F2, 0xD1686A, nullptr, {scene(2386)}),
        loadPointer("script $D1:6853: 2386", 4363, 0xCD29F2, 0xD16853, nullptr, {scene(2386)}),
        loadPointer("script $D1:6959: 2386", 4363, 0xCD29F2, 0xD16959, nullptr, {scene(2386)}),
        loadPointer("script $D1:6976: 2386", 4363, 0xCD29F2, 0xD16976, nullptr, {scene(2386)}),
        loadPointer("script $D2:686A: none", 4363, 0xCD29F2, 0xD2686A, nullptr, {scene(0)}),
        loadPointer("script $D1:686B: none", 4363, 0xCD29F2, 0xD1686B, nullptr, {scene(0)}),
        loadPointer("4365 script $D1:686A: none", 4365, 0xCD29F2, 0xD1686A, nullptr, {scene(0)}),
        loadPointer("pointer $D1:76CD: 2389", 4363, 0xCD3078, 0xD176CD, nullptr, {scene(2389)}),
        loadPointer("pointer $D1:7E06: 2388", 4363, 0xCD3078, 0xD17E06, nullptr, {scene(2388)}),
        loadPointer("pointer $D1:A0C9: 2387", 4363, 0xCD3078, 0xD1A0C9, nullptr, {scene(2387)}),
        loadPointer("pointer $D1:7664 at $CD:3078: no count", 4363, 0xCD3078, 0xD17664, hookState<0, 0, 7>,
                    {passCount(7)}),
        loadPointer("counter $D1:7664: 0", 4363, 0xCD165F, 0xD17664, hookState<0, 0, 7>, {passCount(0)}),
        loadPointer("counter $D1:76D3: 8", 4363, 0xCD165F, 0xD176D3, hookState<0, 0, 7>, {passCount(8)}),
        loadPointer("counter $D1:76D4: kept", 4363, 0xCD165F, 0xD176D4, hookState<0, 0, 7>, {passCount(7)}),
        loadPointer("4365 counter $D1:76D3: kept", 4365, 0xCD165F, 0xD176D3, hookState<0, 0, 7>, {passCount(7)}),
    });
}

// Rows for what clears the scene or other hook fields. These are the $D1:A113 pointer load, the
// LDA #$01 at $FD:E8AC, the store at $FD:E5DE, two RTS sites, SEI at $00:FF00, JSL at $C1:0023 and
// RTI. Further rows cover how the countdown counts down at a JML and is armed by an LDA.
TEST_F(Family4363, SceneEnds) {
    // Each endAt row points the long-indirect load at $D1:A113 from $CD:30F8's sibling site
    // $CD:3078. The 2386 row shows that this pointer leaves that scene alone.
    const auto endAt = [](const char* name, uint32_t at, void (*prepare)(System&), int64_t after) {
        return loadPointer(name, 4363, at, 0xD1A113, prepare, {scene(after)});
    };
    // RTI to $00:9000 with P 0.
    const auto rti = [](const char* name, uint16_t title) {
        // RTI pulls P, then PC, then the bank: four bytes from $01F1, giving S $01F4 and PC
        // $00:9000. Both audio guards are seeded nonzero (7 and 9) so that clearing them to 0 can
        // be seen.
        return TitleCase{.name = name,
                         .title = title,
                         .map = TitleMap::Mapping21,
                         .code = {{0xC08000, {0x40}}},
                         .before = {.s = 0x01F0, .pc = 0xC08000},
                         .workRam = {{0x01F1, {0x00, 0x00, 0x90, 0x00}}},
                         .prepare = [](System& s) { s.audio.t4363_guardFF10 = 7, s.audio.t4363_guardFF14 = 9; },
                         .expect = {.s = 0x01F4, .pc = 0x009000},
                         .hooks = {{"guard $FF10", [](const System& s) -> int64_t { return s.audio.t4363_guardFF10; }, 0},
                                   {"guard $FF14", [](const System& s) -> int64_t { return s.audio.t4363_guardFF14; }, 0}}};
    };
    // JML $C0:9000. The rows show the countdown drop by one at $00:FF10, where values above 30 (31
    // or 100000) come out as 30 and 0 stays 0, while a JML at $00:FF14 leaves it alone.
    const auto jml = [](const char* name, uint32_t at, void (*prepare)(System&), int64_t after) {
        return TitleCase{.name = name,
                         .title = 4363,
                         .map = TitleMap::Mapping21,
                         .code = {{at, {0x5C, 0x00, 0x90, 0xC0}}},
                         .before = {.pc = at},
                         .prepare = prepare,
                         .expect = {.pc = 0xC09000},
                         .hooks = {countdown(after)}};
    };
    // Six fields that every reset row expects at 0. With the countdown added as a seventh in
    // seiHooks, this matches the SEI row's name.
    const std::vector<HookValue> allClear = {scene(0), fadeWeight(0), passCount(0), paletteKey(0),
                                             KMRD_HOOK_FIELD(t4363_flashCountdown, 0),
                                             KMRD_HOOK_FIELD(t4363_flashRise, 0)};
    // Sets all seven fields nonzero, so each field that a reset clears shows up as a change.
    const auto full = [](System& sys) {
        hookState<2385, 99, 7, kKey, 12>(sys);
        sys.titleHooks.t4363_flashCountdown = 5, sys.titleHooks.t4363_flashRise = 3;
    };
    // The two resets differ only in the countdown. SEI at $00:FF00 clears it to 0, while JSL at
    // $C1:0023 clears the other six and keeps the 12 from `full`.
    std::vector<HookValue> seiHooks = allClear, jslHooks = allClear;
    seiHooks.push_back(countdown(0));
    jslHooks.push_back(countdown(12));
    runTitleCases({
        endAt("$D1:A113 ends 2375", 0xCD3078, hookState<2375>, 0),
        endAt("$D1:A113 ends 2385", 0xCD3078, hookState<2385>, 0),
        endAt("$D1:A113 ends 2387", 0xCD3078, hookState<2387>, 0),
        endAt("$D1:A113 ends 2388", 0xCD3078, hookState<2388>, 0),
        endAt("$D1:A113 ends 2389", 0xCD3078, hookState<2389>, 0),
        endAt("$D1:A113 keeps 2386", 0xCD3078, hookState<2386>, 2386),
        loadImmediate("$FD:E8AC ends 2373", 0xFDE8AC, 5, hookState<2373>, {scene(0)}),
        loadImmediate("$FD:E8AC ends 2376", 0xFDE8AC, 5, hookState<2376>, {scene(0)}),
        loadImmediate("$FD:E8AC ends 2386", 0xFDE8AC, 5, hookState<2386>, {scene(0)}),
        loadImmediate("$FD:E8AC keeps 2375", 0xFDE8AC, 5, hookState<2375>, {scene(2375)}),
        store("$FD:E5DE: weight $34, $0527 + Y $F8 ends 2384", 4363, 0xFDE5DE, 0x1234, 0x1234, hookState<2384>,
              {fadeWeight(0x34), scene(0)}, kM8, 0x0100, {{0x0627, {0xF8}}}),
        store("$FD:E5DE: $F7 keeps 2384", 4363, 0xFDE5DE, 0x1234, 0x1234, hookState<2384>,
              {fadeWeight(0x34), scene(2384)}, kM8, 0x0100, {{0x0627, {0xF7}}}),
        store("$FD:E5DE: $F8 keeps 2385", 4363, 0xFDE5DE, 0x12F0, 0x12F0, hookState<2385>,
              {fadeWeight(0xF0), scene(2385)}, kM8, 0x0100, {{0x0627, {0xF8}}}),
        ret("$FD:E886 ends 6470", 0xFDE886, hookState<6470>, {scene(0)}),
        ret("$FD:E886 ends 2391", 0xFDE886, hookState<2391>, {scene(0)}),
        ret("$FD:E886 keeps 2390", 0xFDE886, hookState<2390>, {scene(2390)}),
        ret("$CD:16A5 ends 2390", 0xCD16A5, hookState<2390>, {scene(0)}),
        ret("$CD:16A5 ends 4193", 0xCD16A5, hookState<4193>, {scene(0)}),
        ret("$CD:16A5 keeps 2391", 0xCD16A5, hookState<2391>, {scene(2391)}),
        {.name = "SEI at $00:FF00 clears all seven",
         .title = 4363,
         .map = TitleMap::Mapping21,
         .code = {{0x00FF00, {0x78}}},
         .before = {.pc = 0x00FF00},
         .prepare = full,
         .expect = {.pc = 0x00FF01, .p = test::kFlagI},
         .hooks = seiHooks},
        {.name = "JSL at $C1:0023 keeps the countdown",
         .title = 4363,
         .map = TitleMap::Mapping21,
         .code = {{0xC10023, {0x22, 0x00, 0x90, 0xC1}}},
         .before = {.s = 0x01F0, .pc = 0xC10023},
         .prepare = full,
         .expect = {.s = 0x01ED, .pc = 0xC19000},
         .hooks = jslHooks},
        rti("RTI clears the step's guards", 4363),
        rti("4365's RTI too", 4365),
        jml("JML at $00:FF10 counts 12 to 11", 0x00FF10, hookState<0, 0, 0, 0, 12>, 11),
        jml("31 is cut to 30", 0x00FF10, hookState<0, 0, 0, 0, 31>, 30),
        jml("a restored 100000 is cut to 30", 0x00FF10, hookState<0, 0, 0, 0, 100000>, 30),
        jml("0 stays", 0x00FF10, nullptr, 0),
        jml("elsewhere: kept", 0x00FF14, hookState<0, 0, 0, 0, 12>, 12),
        {.name = "LDA at $C2:E61B arms the countdown with 4",
         .title = 4363,
         .map = TitleMap::Mapping21,
         .code = {{0xC2E61B, {0xAD, 0x00, 0x10}}},
         .before = {.pc = 0xC2E61B},
         .workRam = {{0x1000, {0x34, 0x12}}},
         .expect = {.a = 0x1234, .pc = 0xC2E61E},
         .hooks = {countdown(4)}},
    });
}

// Checks the brightness byte stored at $FD:E866 in each scene. A's high byte is fixed at $55 so
// the rows can show that only the low byte is rewritten. Scene 2373 divides by three only when the
// byte at $0521 plus Y's low byte is $41; with Y $0102 that byte is $0523.
TEST_F(Family4363, BrightnessByScene) {
    const auto at = [](const std::string& name, void (*prepare)(System&), uint8_t v, uint8_t after,
                       std::vector<HookValue> hooks = {}, uint16_t y = 0, std::vector<WorkRamBytes> ram = {}) {
        return store(name, 4363, 0xFDE866, uint16_t(0x5500 | v), uint16_t(0x5500 | after), prepare, std::move(hooks),
                     kM8, y, std::move(ram));
    };
    // For scenes 2374 and 6470 the stored byte stays as it was, but the fade weight is set to it.
    // For example, 100 stored in 2374 leaves fadeWeight at 100. With no scene, or with 9999, the
    // byte is stored unchanged.
    std::vector<TitleCase> cases = {
        at("2385: 127 stores 152", hookState<2385>, 127, 152),
        at("2385: 255 stores 247", hookState<2385>, 255, 247),
        at("2385: 14 stores 0", hookState<2385>, 14, 0),
        at("2385: 15 stores 15", hookState<2385>, 15, 15),
        at("2385: 239 stores 255", hookState<2385>, 239, 255),
        at("2385: 238 stores 247", hookState<2385>, 238, 247),
        at("2390: 5 stores 1", hookState<2390>, 5, 1),
        at("2390: 0 stores 0", hookState<2390>, 0, 0),
        at("2390: 200 stores 24", hookState<2390>, 200, 24),
        at("2376: 167 stores 236", hookState<2376>, 167, 236),
        at("2376: 168 kept", hookState<2376>, 168, 168),
        at("2376: 247 stores 128", hookState<2376>, 247, 128),
        at("2373 with $0521 + Y's low byte $41: 100 / 3", hookState<2373>, 100, 33, {}, 0x0102, {{0x0523, {0x41}}}),
        at("2373 with $40 there: kept", hookState<2373>, 100, 100, {}, 0x0102, {{0x0523, {0x40}}}),
        at("2375: / 3", hookState<2375>, 100, 33),
        at("2386: / 3", hookState<2386>, 255, 85),
        at("2374: A kept, the weight set", hookState<2374>, 100, 100, {fadeWeight(100)}),
        at("6470: A kept, the weight set", hookState<6470>, 7, 7, {fadeWeight(7)}),
        at("no scene: kept", nullptr, 100, 100, {fadeWeight(0)}),
        at("a restored scene of no meaning: kept", hookState<9999>, 100, 100, {scene(9999)}),
        store("elsewhere: kept", 4363, 0xFDE867, 0x1264, 0x1264, hookState<2375>),
    };
    runTitleCases(cases);
}

// Checks how the store at $D1:E7C4 is rewritten for the scenes 2387, 2388, 2389 and 2391, each
// with the A width given per row. Scene 2389 changes the value only at some pass counts: 20 and 15
// change it, while 21 and 18 leave it.
TEST_F(Family4363, StoreByScene) {
    const auto at = [](const std::string& name, void (*prepare)(System&), uint16_t a, uint16_t after, uint8_t p,
                       std::vector<HookValue> hooks = {}) {
        return store(name, 4363, 0xD1E7C4, a, after, prepare, std::move(hooks), p);
    };
    // Flash state that the 2387 and 2388 rows expect after the store: the countdown at 10 and the
    // rise at 3.
    const std::vector<HookValue> flash = {KMRD_HOOK_FIELD(t4363_flashCountdown, 10),
                                          KMRD_HOOK_FIELD(t4363_flashRise, 3)};
    // For scene 2385 the store is left alone, and the flash countdown must stay 0.
    const std::vector<HookValue> noFlash = {KMRD_HOOK_FIELD(t4363_flashCountdown, 0)};
    // For 2391 the rows keep bits 5 to 7 of the byte and map the low five bits. For example, $E5
    // (intensity 5) becomes $E3, and $2C (intensity 12) becomes $24. The $E8 row stays as it was.
    runTitleCases({
        at("2389, pass 21: A kept", hookState<2389, 0, 21>, 228, 228, test::kAll16),
        at("2389, pass 18: A kept", hookState<2389, 0, 18>, 227, 227, test::kAll16),
        at("2389, pass 20: 228 becomes 238", hookState<2389, 0, 20>, 228, 238, test::kAll16),
        at("2389, pass 20: 227 becomes 224", hookState<2389, 0, 20>, 227, 224, test::kAll16),
        at("2389, pass 15: 242 becomes 239", hookState<2389, 0, 15>, 242, 239, test::kAll16),
        at("2389, pass 20: 240 stays 240", hookState<2389, 0, 20>, 240, 240, test::kAll16),
        at("2389, pass 20: $01E2 becomes 224", hookState<2389, 0, 20>, 0x01E2, 224, test::kAll16),
        at("2387: ($E0 part) | 31 x 60 / 100, high byte 0", hookState<2387>, 0x01FF, 0x00F2, test::kAll16, flash),
        at("2388, 8-bit A: $12E5 becomes $00E3", hookState<2388>, 0x12E5, 0x00E3, kM8, flash),
        at("2391: $E8 kept", hookState<2391>, 0x12E8, 0x12E8, kM8),
        at("2391: $E0 kept", hookState<2391>, 0x12E0, 0x12E0, kM8),
        at("2391: intensity 5 gives 3", hookState<2391>, 0x12E5, 0x12E3, kM8),
        at("2391: intensity 8 gives 3", hookState<2391>, 0x1248, 0x1243, kM8),
        at("2391: intensity 9 gives 4", hookState<2391>, 0x1249, 0x1244, kM8),
        at("2391: intensity 12 gives 4", hookState<2391>, 0x122C, 0x1224, kM8),
        at("2385: nothing", hookState<2385>, 0x12E5, 0x12E5, kM8, noFlash),
    });
}

// The held store: channel 0's byte count, forced blank and the scan line.
template <uint16_t Count, uint8_t Blank, int16_t Line>
void transferPending(System& sys) {
    // Sets the three values this hook reads: the byte count of DMA channel 0, the forced-blank
    // register value and the current scan line.
    sys.dmaChannels[0].byteCount = Count;
    sys.ppu.bForcedBlank = Blank;
    sys.currentLine = Line;
}

TEST_F(Family4363, HeldStore) {
    const auto stores = [](const char* name, uint16_t title, uint32_t at, void (*prepare)(System&)) {
        return store(name, title, at, 0x1234, 0x1234, prepare);
    };
    const auto held = [](const char* name, uint16_t title, uint32_t at, void (*prepare)(System&)) {
        return TitleCase{.name = name,
                         .title = title,
                         .map = TitleMap::Mapping21,
                         .code = {{at, {0x8D, 0x00, 0x10}}},
                         .before = {.a = 0x1234, .pc = at, .p = kM8},
                         .workRam = {{0x1000, {0x99}}},
                         .prepare = prepare,
                         .expect = {.pc = at - 2},
                         .memory = {{0x7E1000, {0x99}}}};
    };
    runTitleCases({
        stores("line 50 stores in forced blank with a large count", 4363, 0xC294EE, transferPending<0xD000, 0x80, 50>),
        held("line 49: back to two bytes before, nothing stored", 4363, 0xC294EE, transferPending<0xD000, 0x80, 49>),
        held("$FFFF at the second store", 4363, 0xC2953C, transferPending<0xFFFF, 1, 200>),
        held("4364 at $C2:94EB", 4364, 0xC294EB, transferPending<0xD000, 0x80, 49>),
        stores("count $CFFF stores", 4363, 0xC294EE, transferPending<0xCFFF, 0x80, 49>),
        stores("no forced blank stores", 4363, 0xC294EE, transferPending<0xD000, 0, 49>),
        stores("4364 at 4363's site stores", 4364, 0xC294EE, transferPending<0xD000, 0x80, 49>),
        stores("elsewhere stores", 4363, 0xC294F0, transferPending<0xD000, 0x80, 49>),
    });
}

// Checks the palette key set by a JSR at $C1:40AD, the whitening of colours at $C1:40D3, the
// brighten-and-jump at $C1:5E32, the white fix at $C1:5E7C and the intensity rewrite at $CD:08DE.
// Apart from the JSR, each of these needs a known key in the hook state, and most also need a
// work-RAM signature.
TEST_F(Family4363, PaletteHooks) {
    // JSR $9000 from $C1:40AD pushes two bytes, giving S $01EE. The key is read from the three
    // bytes at $AE91, whose low byte varies; the rows expect $6E0203 for both 3 and $FF.
    const auto keyAt = [](const char* name, uint8_t low, int64_t key) {
        return TitleCase{.name = name,
                         .title = 4363,
                         .map = TitleMap::Mapping21,
                         .code = {{0xC140AD, {0x20, 0x00, 0x90}}},
                         .before = {.s = 0x01F0, .pc = 0xC140AD},
                         .workRam = {{0xAE91, {low, 0x02, 0x6E}}},
                         .expect = {.s = 0x01EE, .pc = 0xC19000},
                         .hooks = {paletteKey(key)}};
    };
    const std::vector<uint8_t> fifteenWhite = repeatedWord(0x7FFF, 15), fifteenZero = repeatedWord(0, 15);
    // LDA #$01 at $C1:40D3 with one signature in work RAM. A match whitens colours 1 to 15, from
    // $7E:2382, to $7FFF, and a miss leaves them 0. Every such row expects the palette key cleared
    // to 0 afterwards.
    const auto whiten = [&](const std::string& name, void (*prepare)(System&), WorkRamBytes sig, bool whitened) {
        return loadImmediate(name, 0xC140D3, 5, prepare, {paletteKey(0)}, {std::move(sig)},
                             {{0x7E2382, whitened ? fifteenWhite : fifteenZero}});
    };
    std::vector<TitleCase> cases = {
        keyAt("$AE91 2: $6E0200", 2, 0x6E0200),
        keyAt("$AE91 3: $6E0203", 3, 0x6E0203),
        keyAt("$AE91 $FF: $6E0203", 0xFF, 0x6E0203),
    };
    // One row for each of the five signatures, all with kKey.
    for (size_t n = 0; n < 5; ++n)
        cases.push_back(whiten("signature " + std::to_string(n + 1) + ": 15 colours white", hookState<0, 0, 0, kKey>,
                               signature(n), true));
    cases.push_back(whiten("signature 1 off by a byte: none", hookState<0, 0, 0, kKey>, signature(0, true), false));
    // The key rows show that $010200 and $2A0200 whiten as kKey does, while $6E0203 does not
    // whiten and is still cleared.
    cases.push_back(whiten("key $010200", hookState<0, 0, 0, 0x010200>, signature(1), true));
    cases.push_back(whiten("key $2A0200", hookState<0, 0, 0, 0x2A0200>, signature(1), true));
    cases.push_back(whiten("key $6E0203: none, the key cleared", hookState<0, 0, 0, 0x6E0203>, signature(1), false));
    cases.push_back(whiten("4365 at $C1:40D3", hookState<0, 0, 0, kKey>, signature(2), true));

    // Brighten and jump at $C1:5E32: colours 1-15 at $2320 (red 10, green 0, blue 31) brightened by 20
    // percent (14, 6, 31) into $2380.
    const uint16_t from = colour::make(10, 0, 31), brightened = colour::make(14, 6, 31);
    // LDA $7E:2000,X, with signature 4 and sixteen source colours from $2320. When the hook acts,
    // colour 0 at $2380 is 0, colours 1 to 15 are brightened and PC jumps to $C1:5E54. Otherwise
    // the load runs plainly: A reads 0 at $7E:2000 plus X, Z is set and PC moves four bytes.
    const auto brighten = [&](const std::string& name, uint16_t x, uint16_t y, void (*prepare)(System&), bool jumps) {
        TitleCase c{.name = rowName(name),
                    .title = 4363,
                    .map = TitleMap::Mapping21,
                    .code = {{0xC15E32, {0xBF, 0x00, 0x20, 0x7E}}},
                    .before = {.a = 0x5555, .x = x, .y = y, .pc = 0xC15E32},
                    .workRam = {signature(4), {0x2320, repeatedWord(from, 16)}},
                    .prepare = prepare,
                    .memory = {{0x7E2380, wordBytes({0})},
                               {0x7E2382, jumps ? repeatedWord(brightened, 15) : repeatedWord(0, 15)}}};
        // The rows show that the hook fires only with the key set, Y 0 and X no more than 23; X
        // 24, Y 1 or no key fall back to the load.
        c.expect = jumps ? RegistersAfter{.pc = 0xC15E54} : RegistersAfter{.a = 0, .pc = 0xC15E36, .p = kFlagZ};
        return c;
    };
    cases.push_back(brighten("Y 0, X 23: brightened, PC at $C1:5E54", 23, 0, hookState<0, 0, 0, kKey>, true));
    cases.push_back(brighten("X 0", 0, 0, hookState<0, 0, 0, kKey>, true));
    cases.push_back(brighten("X 24: the load", 24, 0, hookState<0, 0, 0, kKey>, false));
    cases.push_back(brighten("Y 1: the load", 0, 1, hookState<0, 0, 0, kKey>, false));
    cases.push_back(brighten("no key: the load", 0, 0, nullptr, false));

    // The white fix at $C1:5E7C: working colours 89-127 white but for the ones named; the source colours
    // 89-96 and 127 (off the signature's bytes) red 10, blue 31.
    struct WhiteFix {
        const char* name;
        std::vector<uint32_t> notWhite;
        // First colour of the fixed run, with 0 meaning that the row expects no brightening at
        // all.
        uint32_t start;  // 0: nothing
    };
    const WhiteFix fixes[] = {
        {"colour 112 not white: s = 89", {112}, 89},
        {"colour 89 not white: s = 96", {89}, 96},
        {"colour 97 not white: s = 112", {97}, 112},
        {"colour 127 not white: nothing", {127}, 0},
    };
    for (const WhiteFix& fix : fixes) {
        // Source colours 89 to 96 and 127 are `from`. Working colours 88 to 127 are white, 40
        // words starting at $2200 + 2*88, except where the row overwrites them.
        std::vector<WorkRamBytes> ram = {signature(4), {0x2000 + 2 * 89, repeatedWord(from, 8)},
                                         {0x2000 + 2 * 127, wordBytes({from})},
                                         {0x2200 + 2 * 88, repeatedWord(0x7FFF, 40)}};
        // Each named colour gets $1234 in the working palette, so it is not white.
        for (const uint32_t n : fix.notWhite) ram.push_back({0x2200 + 2 * n, wordBytes({0x1234})});
        // Expected working colour n. From `start` onwards, the colours up to 96 and colour 127 are
        // brightened; the named colours keep $1234; all others stay white. For example, with start
        // 112 only colour 127 is brightened, because 112 is above 96.
        const auto after = [&](uint32_t n) -> uint16_t {
            if (fix.start != 0 && n >= fix.start && (n <= 96 || n == 127)) return brightened;
            for (const uint32_t m : fix.notWhite)
                if (m == n) return 0x1234;
            return 0x7FFF;
        };
        std::vector<BusBytes> memory;
        // Checks only the colours 88, 89, 95, 96 and 127, which cover both edges of the 89 to 96
        // run and the lone colour 127.
        for (const uint32_t n : {88u, 89u, 95u, 96u, 127u}) memory.push_back({0x7E2200 + 2 * n, wordBytes({after(n)})});
        // A one-byte instruction at $C1:5E7C with Z set beforehand, carrying the hook. Only PC + 1
        // is checked among the registers.
        cases.push_back({.name = rowName(std::string("white fix, ") + fix.name),
                         .title = 4363,
                         .map = TitleMap::Mapping21,
                         .code = {{0xC15E7C, {0x7B}}},
                         .before = {.pc = 0xC15E7C, .p = kFlagZ},
                         .workRam = std::move(ram),
                         .prepare = hookState<0, 0, 0, kKey>,
                         .expect = {.pc = 0xC15E7D},
                         .memory = std::move(memory)});
    }

    // The intensity at $CD:08DE: bits 5-7 kept, the intensity by the table.
    cases.push_back(store("dim: $E9 becomes $E3", 4363, 0xCD08DE, 0x12E9, 0x12E3, hookState<0, 0, 0, kKey>));
    // The key $2A0200 also enables the rewrite at $CD:08DE. Here $5F, with bits 5 to 7 equal to
    // $40 and intensity 31, becomes $4C.
    cases.push_back(store("dim: $5F becomes $4C", 4363, 0xCD08DE, 0x125F, 0x124C, hookState<0, 0, 0, 0x2A0200>));
    cases.push_back(store("dim without the key: kept", 4363, 0xCD08DE, 0x12E9, 0x12E9, nullptr));
    runTitleCases(cases);
}

TEST_F(Family4363, Fades) {
    // INX at `at` with X $0010: the source colour at $2010 (red 20, green 10, blue 5) to $2210.
    const uint16_t source = colour::make(20, 10, 5);
    // INX with X $0010. The hook writes the faded colour for slot $10 into $7E:2210 from the
    // source colour at $2010, and X still becomes $0011.
    const auto fade = [&](const std::string& name, uint32_t at, void (*prepare)(System&), uint16_t after) {
        return TitleCase{.name = rowName(name),
                         .title = 4363,
                         .map = TitleMap::Mapping21,
                         .code = {{at, {0xE8}}},
                         .before = {.x = 0x0010, .pc = at},
                         .workRam = {{0x2010, wordBytes({source})}},
                         .prepare = prepare,
                         .expect = {.x = 0x0011, .pc = at + 1},
                         .memory = {{0x7E2210, wordBytes({after})}}};
    };
    // The ramp at $FD:E801 acts only in scene 2384. A weight of 256 gives back the source colour,
    // 0 gives $108B, and 128 lies between them. The dark-red fade at $FD:E989 acts in 2374 and
    // 6470, where weight 0 gives back the source colour.
    runTitleCases({
        fade("ramp, weight 256: the source colour", 0xFDE801, hookState<2384, 256>, source),
        fade("ramp, weight 0: the ramp colour of red 20", 0xFDE801, hookState<2384, 0>, 0x108B),
        fade("ramp, weight 128: (15, 7, 4)", 0xFDE801, hookState<2384, 128>, colour::make(15, 7, 4)),
        fade("ramp in scene 2385: nothing", 0xFDE801, hookState<2385, 0>, 0),
        fade("dark red, weight 352: (13, 4, 4)", 0xFDE989, hookState<2374, 352>, colour::make(13, 4, 4)),
        fade("dark red in 6470, weight 176: (16, 7, 4)", 0xFDE989, hookState<6470, 176>, colour::make(16, 7, 4)),
        fade("dark red, weight 0: the source colour", 0xFDE989, hookState<2374, 0>, source),
        fade("dark red in scene 2384: nothing", 0xFDE989, hookState<2384, 352>, 0),
    });
}

// Checks the RTS at $CD:1051, which patches colours 25 to 31 of both the source palette at $2000
// and the working palette at $2200 by scene. Scene 2375 picks its patch by colour 25 of the source
// palette, while 6469 and 2377 write fixed colours and end their scene.
TEST_F(Family4363, ColourPatches) {
    // Colours 25-31 of both palettes $AAAA, the source colour 25 `selector`; after: colours 25-31.
    const auto patch = [](const std::string& name, void (*prepare)(System&), uint16_t selector,
                          std::vector<uint16_t> after, std::vector<uint16_t> afterSource, int64_t sceneAfter) {
        std::vector<uint8_t> source = repeatedWord(0xAAAA, 7);
        // Puts `selector` in colour 25 of the source palette; the other six source colours and all
        // seven working colours are $AAAA.
        source[0] = uint8_t(selector), source[1] = uint8_t(selector >> 8);
        std::vector<uint8_t> expected, expectedSource;
        // Turns the expected colours 25 to 31 into little-endian bytes for both palettes.
        for (const uint16_t c : after) expected.push_back(uint8_t(c)), expected.push_back(uint8_t(c >> 8));
        for (const uint16_t c : afterSource) expectedSource.push_back(uint8_t(c)), expectedSource.push_back(uint8_t(c >> 8));
        return ret(name, 0xCD1051, prepare, {scene(sceneAfter)},
                   {{0x2000 + 2 * 25, source}, {0x2200 + 2 * 25, repeatedWord(0xAAAA, 7)}},
                   {{0x7E2000 + 2 * 25, expectedSource}, {0x7E2200 + 2 * 25, expected}});
    };
    const std::vector<uint16_t> aaaa(7, 0xAAAA);
    // Expected colours 25 to 31 for each row. In every patch, colour 28 (the fourth entry) is only
    // partly changed, or not changed at all.
    std::vector<uint16_t> s0054 = {0x002A, 0x0006, 0xAA03, 0x00AA, 0x002A, 0x0006, 0x0003};
    std::vector<uint16_t> s0131 = {0x0088, 0x0067, 0xAA25, 0x00AA, 0x0088, 0x0067, 0x0025};
    std::vector<uint16_t> s7D00 = {0x3C80, 0x3C20, 0xAA00, 0x22AA, 0x3C80, 0x3C20, 0x2200};
    std::vector<uint16_t> dark = {0x108D, 0x108D, 0x108D, 0xAAAA, 0x108D, 0x108D, 0x108D};
    std::vector<uint16_t> c2377 = {0x0C6A, 0x0C6A, 0x0C6A, 0xAAAA, 0x0C6A, 0x0C6A, 0x0C6A};
    std::vector<uint16_t> low7 = {0xAA07, 0xAA07, 0xAA07, 0xAAAA, 0xAA07, 0xAA07, 0xAA07};
    // For the selector $0055 nothing is patched, so the source palette keeps its own colour 25.
    std::vector<uint16_t> kept55 = aaaa;
    kept55[0] = 0x0055;
    runTitleCases({
        patch("2375, colour 25 $0054", hookState<2375>, 0x0054, s0054, s0054, 2375),
        patch("2375, colour 25 $0131", hookState<2375>, 0x0131, s0131, s0131, 2375),
        patch("2375, colour 25 $7D00", hookState<2375>, 0x7D00, s7D00, s7D00, 2375),
        patch("2375, colour 25 $0055: nothing", hookState<2375>, 0x0055, aaaa, kept55, 2375),
        patch("6469: six colours $108D, the scene ends", hookState<6469>, 0xAAAA, dark, dark, 0),
        patch("2377: six colours $0C6A, the scene ends", hookState<2377>, 0xAAAA, c2377, c2377, 0),
        patch("2390: the low bytes 7", hookState<2390>, 0xAAAA, low7, low7, 2390),
        patch("no scene: nothing", nullptr, 0x0054, aaaa, {0x0054, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA}, 0),
    });
}

// Checks MVN with destination bank $7F and source bank $7E. At a trigger site the whole count
// moves in one step: A ends at $FFFF, X and Y advance by the count and PC moves past. Elsewhere,
// including 4364 at 4363's site, one byte moves per step, PC stays on the MVN and A drops by one.
TEST_F(Family4363, BlockMoveAtItsSites) {
    // MVN $7F <- $7E at `at`, A `a`, X $2000, Y $4000, 16-bit index; the four bytes at $7E:2000.
    const auto move = [](const std::string& name, uint16_t title, uint32_t at, uint16_t a, RegistersAfter after,
                         std::vector<uint8_t> copied) {
        return TitleCase{.name = rowName(name),
                         .title = title,
                         .map = TitleMap::Mapping21,
                         .code = {{at, {0x54, 0x7F, 0x7E}}},
                         .before = {.a = a, .x = 0x2000, .y = 0x4000, .pc = at},
                         .workRam = {{0x2000, {1, 2, 3, 4}}},
                         .expect = after,
                         .memory = {{0x7F4000, std::move(copied)}}};
    };
    // With A 3, four bytes (A + 1) move at once, so X and Y go from $2000 and $4000 to $2004 and
    // $4004.
    runTitleCases({
        move("A 3 at $C3:0FED: four bytes at once", 4363, 0xC30FED, 3,
             {.a = 0xFFFF, .x = 0x2004, .y = 0x4004, .dbr = 0x7F, .pc = 0xC30FF0}, {1, 2, 3, 4}),
        move("A 0 at $C3:0FFB: one byte", 4363, 0xC30FFB, 0,
             {.a = 0xFFFF, .x = 0x2001, .y = 0x4001, .dbr = 0x7F, .pc = 0xC30FFE}, {1, 0, 0, 0}),
        move("4364 at $C3:102E", 4364, 0xC3102E, 3, {.a = 0xFFFF, .x = 0x2004, .y = 0x4004, .dbr = 0x7F, .pc = 0xC31031},
             {1, 2, 3, 4}),
        move("4364 at 4363's site: one byte per execution", 4364, 0xC30FED, 3,
             {.a = 0x0002, .x = 0x2001, .y = 0x4001, .dbr = 0x7F, .pc = 0xC30FED}, {1, 0, 0, 0}),
        {.name = "8-bit index: X and Y wrap in their low bytes",
         .title = 4363,
         .map = TitleMap::Mapping21,
         .code = {{0xC30FED, {0x54, 0x7F, 0x7E}}},
         .before = {.a = 1, .x = 0x00FF, .y = 0x00FF, .pc = 0xC30FED, .p = test::kX8},
         .workRam = {{0x00FF, {7}}, {0x0000, {8}}},
         .expect = {.a = 0xFFFF, .x = 0x0001, .y = 0x0001, .dbr = 0x7F, .pc = 0xC30FF0},
         .memory = {{0x7F00FF, {7}}, {0x7F0000, {8}}}},
    });
}

// At any place where no trigger fires, each variant must act as the default handlers do.
TEST_F(Family4363, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4363, 4364, 4365}); }

// family4363.s fills a table, copies it with the MVN at $C3:0FED, moves four bytes with an MVN at no
// trigger and sums the copy. The whole move is one instruction; a stub moves one byte.
uint16_t tableByte4363(unsigned i) { return uint8_t(i * 7 + 3); }

// Starts the program (it waits for the work-RAM byte $0020) and steps until PBR:PC is `pc`.
bool stepUntilPc4363(System& sys, uint32_t pc, int limit = 200000) {
    // Stores 1 at the byte the program waits on, before stepping, so the loop below can reach
    // `pc`.
    sys.workRam[0x20] = 1;
    for (int i = 0; i < limit; ++i) {
        // Compares only the 24-bit PBR:PC. It is checked before each step, so `pc` is not
        // executed, and it returns true at once if already there. It returns false after `limit`
        // steps.
        if ((sys.programCounter & 0xFFFFFF) == pc) return true;
        runHandler(sys, sys.stepFunction);
    }
    return false;
}

// Runs the built image three times over: at the trigger MVN, at the MVN with no trigger, and to
// the end of the program. A second machine then has a stub MVN registered at the trigger.
TEST_F(Family4363, Cartridge) {
    const std::vector<uint8_t> image = readTitleImage(FAMILY4363_BIN);
    ASSERT_FALSE(image.empty());
    {
        TitleImageMachine machine(image, {.title = 4363, .map = TitleMap::Mapping21});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        ASSERT_TRUE(stepUntilPc4363(sys, 0xC30FED)) << "the move never came";
        // A of $00FF at the move means 256 bytes, since MVN moves A + 1 bytes.
        ASSERT_EQ(sys.a, 0x00FF);
        // The table is checked before the move, so a later mismatch at the destination points to
        // the move and not the fill.
        for (unsigned i = 0; i < 256; ++i) ASSERT_EQ(sys.workRam[0x2000 + i], tableByte4363(i)) << i;
        const int32_t before = sys.cycles;
        // Expected cost of the whole move in one step: the three instruction bytes fetched at the
        // ROM address, plus one source read and one destination write for each of the 256 bytes.
        const int32_t expected = 3 * sys.accessTime(0xC30FED) + 256 * (sys.accessTime(0x7E2000) + sys.accessTime(0x7F4000));
        runHandler(sys, sys.stepFunction);
        EXPECT_EQ(sys.cycles - before, expected);
        EXPECT_EQ(sys.programCounter & 0xFFFFFF, 0xC30FF0u);
        EXPECT_EQ(sys.a, 0xFFFF);
        // X and Y each advance by 256, from $2000 to $2100 and from $4000 to $4100.
        EXPECT_EQ(sys.x, 0x2100);
        EXPECT_EQ(sys.y, 0x4100);
        EXPECT_EQ(sys.dbr, 0x7F);
        // Index $14000 is $7F:4000, since bank $7F follows bank $7E in the workRam array.
        for (unsigned i = 0; i < 256; ++i) ASSERT_EQ(sys.workRam[0x14000 + i], tableByte4363(i)) << i;

        // The MVN at $C3:1010 is not a trigger, so one step moves one byte, PC stays on the
        // instruction and A drops from 3 to 2. Only $7F:5000 is written so far.
        ASSERT_TRUE(stepUntilPc4363(sys, 0xC31010));
        runHandler(sys, sys.stepFunction);
        EXPECT_EQ(sys.programCounter & 0xFFFFFF, 0xC31010u) << "the MVN at no trigger moves one byte";
        EXPECT_EQ(sys.a, 0x0002);
        EXPECT_EQ(sys.workRam[0x15000], tableByte4363(0));
        EXPECT_EQ(sys.workRam[0x15001], 0);

        // Steps until the program writes 1 at $0012, which the test treats as its end.
        for (int i = 0; i < 200000 && sys.workRam[0x12] != 1; ++i) runHandler(sys, sys.stepFunction);
        ASSERT_EQ(sys.workRam[0x12], 1) << "the program never finished";
        unsigned sum = 0;
        for (unsigned i = 0; i < 256; ++i) sum += tableByte4363(i);
        // The program's sum is checked as the 16-bit little-endian word at $0010 and $0011,
        // against the host sum of the same table cut to 16 bits.
        EXPECT_EQ(sys.workRam[0x10] | sys.workRam[0x11] << 8, sum & 0xFFFF);
        // By the end, the one-byte-per-step MVN has moved all four bytes.
        for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(sys.workRam[0x15000 + i], tableByte4363(i));
    }
    {
        SCOPED_TRACE("a stub MVN");
        // Prepares the title and then registers the default MVN handler as its $54 variant, so the
        // trigger site gets the stub. TearDown restores the built-in families afterwards.
        titles::prepareTitle(4363);
        ASSERT_TRUE(registerTitleVariant(4363, 0x54, defaultHandler(0x54)));
        TitleImageMachine machine(image, {.title = 4363, .map = TitleMap::Mapping21});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        ASSERT_TRUE(stepUntilPc4363(sys, 0xC30FED));
        runHandler(sys, sys.stepFunction);
        // The stub moves one byte: PC stays on the MVN, A drops from $FF to $FE, X and Y move by
        // one, and only $7F:4000 is written.
        EXPECT_EQ(sys.programCounter & 0xFFFFFF, 0xC30FEDu);
        EXPECT_EQ(sys.a, 0x00FE);
        EXPECT_EQ(sys.x, 0x2001);
        EXPECT_EQ(sys.y, 0x4001);
        EXPECT_EQ(sys.workRam[0x14000], tableByte4363(0));
        EXPECT_EQ(sys.workRam[0x14001], 0);
    }
}

}  // namespace family4363_tests
}  // namespace KMRD::testing
