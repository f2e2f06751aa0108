// Family 4316: the brightness scaled by the flash state, colour triples reduced by the kind of flash,
// the state machine's arming, selection and update, the fade step, the filter delay, the palette and
// colour-word dimming, the divisor store and the hold fields; and the scaled brightness on the bus.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "emulator/cpu/TitleTable.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Family4316.h"
#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/titles/tests/FamilyCases.h"
#include "emulator/video/SdlDisplay.h"
#include "emulator/video/flash/FlashFilterSet.h"

namespace KMRD::testing {
namespace family4316_tests {

using test::kFlagI;
using test::kM8;

// The patch object's flash-filter countdown; -1 without an object.
HookValue countdown(int64_t frames) {
    return {"flash-filter countdown",
            [](const System&) -> int64_t { return g_romPatches ? g_romPatches->countdown.load() : -1; }, frames};
}
// Each of these three expects the named t4316 hook field to hold `value` once the case has run, so
// a row can check what the hook left behind as well as the registers.
HookValue state(int64_t value) { return KMRD_HOOK_FIELD(t4316_flashState, value); }
HookValue armed(int64_t value) { return KMRD_HOOK_FIELD(t4316_armed, value); }
HookValue fadeStep(int64_t value) { return KMRD_HOOK_FIELD(t4316_fadeStep, value); }
// Reads CGRAM entry 256, one past the 256 palette words, where the fixed colour lands; the 928
// rows expect a write through $2132 to show up here, e.g. colour::make(0, 0, 1) after $2132 = $81.
HookValue fixedColour(int64_t colour) {
    return {"fixed colour", [](const System& s) -> int64_t { return s.ppu.aCgram[256]; }, colour};
}

// Taking the values as template arguments makes each instance a plain void(System&) function, so
// it fits the `prepare` pointer, which a capturing lambda could not.
template <int32_t State, int32_t Armed = 0, int32_t FadeStep = 0, int32_t Saved5C = 0>
void hookState(System& sys) {
    // All four fields are set every time, so a case never sees values an earlier case left behind.
    sys.titleHooks.t4316_flashState = State;
    sys.titleHooks.t4316_armed = Armed;
    sys.titleHooks.t4316_fadeStep = FadeStep;
    sys.titleHooks.t4316_saved5C = Saved5C;
}

// Used by the last ScaleBrightness row: state 927 still halves $0F to 7, and the countdown hook,
// which reads g_romPatches only when it is checked, then expects -1.
void withoutPatchObject(System& sys) {
    hookState<927>(sys);
    g_romPatches = nullptr;  // a test console's; the next load makes a new one
}

// STA $10 at $C0:108C with A's low byte `a` (8-bit A unless `p` says otherwise).
TitleCase brightness(const std::string& name, void (*prepare)(System&), uint16_t a, uint16_t after,
                     std::vector<HookValue> hooks, std::vector<WorkRamBytes> ram = {}, uint8_t p = kM8) {
    // In 8-bit mode STA $10 writes one byte; with M clear it also writes $11, so the expected
    // bytes grow by the high byte, e.g. $1206 gives {$06, $12}.
    std::vector<uint8_t> stored = {uint8_t(after)};
    if ((p & kM8) == 0) stored.push_back(uint8_t(after >> 8));
    // The store is two bytes long, so the expected PC is $C0:108E and A must hold `after`, the
    // scaled value.
    return {.name = rowName(name),
            .title = 4316,
            .map = TitleMap::Mapping21,
            .code = {{0xC0108C, {0x85, 0x10}}},
            .before = {.a = a, .pc = 0xC0108C, .p = p},
            .workRam = std::move(ram),
            .prepare = prepare,
            .expect = {.a = after, .pc = 0xC0108E},
            .memory = {{0x7E0010, stored}},
            .hooks = std::move(hooks)};
}

// An 8-bit load at `at` (title `title`) that reads $0010 (the value 1, so no flag changes).
TitleCase load(const std::string& name, uint16_t title, uint32_t at, std::vector<WorkRamBytes> ram,
               void (*prepare)(System&), std::vector<BusBytes> memory, std::vector<HookValue> hooks = {}) {
    // A starts at 1 and the load reads 1, so registers and flags stay the same and only the hooks
    // and `memory` decide the row.
    ram.push_back({0x0010, {0x01}});
    return {.name = rowName(name),
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xA5, 0x10}}},
            .before = {.a = 0x0001, .pc = at, .p = kM8},
            .workRam = std::move(ram),
            .prepare = prepare,
            .expect = {.a = 0x0001, .pc = at + 2},
            .memory = std::move(memory),
            .hooks = std::move(hooks)};
}

// The flash dimming at $C1:FC87: kind bytes, pair, triple; the triple after.
struct Flash {
    // `kind` and `kind1` go to $6275 and $6276.
    uint8_t kind, kind1;
    // `pair` picks $11 or $00 for $6F31; $6F32 always gets $22.
    bool pair;
    // The triple is written as three 16-bit words at $0014, $0016 and $0018, each high byte zero.
    uint8_t r, g, b;
};
TitleCase dimFlash(const std::string& name, Flash f, std::vector<WorkRamBytes> ram, void (*prepare)(System&),
                   std::vector<uint8_t> rgb, std::vector<BusBytes> memory = {}) {
    ram.push_back({0x6275, {f.kind, f.kind1}});
    ram.push_back({0x6F31, {uint8_t(f.pair ? 0x11 : 0x00), 0x22}});
    ram.push_back({0x0014, {f.r, 0, f.g, 0, f.b}});
    // The expected triple uses the same word layout, and it is appended to the caller's `memory`,
    // so the $A2 rows can also check the words at $7C20.
    memory.push_back({0x7E0014, {rgb[0], 0, rgb[1], 0, rgb[2]}});
    // All dimming rows run as title 4316, with the LDA $10 placed at $C1:FC87.
    return load(name, 4316, 0xC1FC87, std::move(ram), prepare, std::move(memory));
}

// The reference palette at $7E00 + $A2, off by one byte when `off`.
WorkRamBytes referencePalette(bool off = false) {
    // The bytes go to $7EA2; `off` flips bit 0 of byte 29, so the palette then differs in exactly
    // one byte and must have at least 30 bytes.
    std::vector<uint8_t> bytes(titles::family4316ReferencePalette.begin(), titles::family4316ReferencePalette.end());
    if (off) bytes[29] ^= 1;
    return {0x7E00 + 0xA2, bytes};
}

// An RTS at `at` returning to $xx:9000 (the return address $8FFF on the stack).
TitleCase ret(const std::string& name, uint16_t title, uint32_t at, std::vector<WorkRamBytes> ram,
              void (*prepare)(System&), std::vector<BusBytes> memory) {
    // With S = $01F0, RTS pulls $8FFF from $01F1 and $01F2 and adds one, so PC becomes $9000 in
    // the bank of `at` and S ends at $01F2.
    ram.push_back({0x01F1, {0xFF, 0x8F}});
    return {.name = rowName(name),
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x60}}},
            .before = {.s = 0x01F0, .pc = at},
            .workRam = std::move(ram),
            .prepare = prepare,
            .expect = {.s = 0x01F2, .pc = (at & 0xFF0000) | 0x9000},
            .memory = std::move(memory)};
}

// LDA [$10] at `at`, the pointer to $7E:2000 holding $1234 (16-bit A).
TitleCase loadLong(const std::string& name, uint16_t title, uint32_t at, std::vector<WorkRamBytes> ram,
                   void (*prepare)(System&), std::vector<HookValue> hooks, std::vector<BusBytes> memory = {},
                   uint16_t x = 0) {
    // The long pointer at $10 to $12 is $00 $20 $7E, i.e. $7E:2000, and $2000 holds $1234, so A
    // ends as $1234 whatever the hook does.
    ram.push_back({0x0010, {0x00, 0x20, 0x7E}});
    ram.push_back({0x2000, {0x34, 0x12}});
    return {.name = rowName(name),
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xA7, 0x10}}},
            .before = {.x = x, .pc = at},
            .workRam = std::move(ram),
            .prepare = prepare,
            .expect = {.a = 0x1234, .pc = at + 2},
            .memory = std::move(memory),
            .hooks = std::move(hooks)};
}

// $4207 written first, so a store that leaves it shows $AA.
void timerLowWritten(System& sys) { sys.write8(0, 0x4207, 0xAA); }

// STA `operand` at `at` with A $1234 and data bank 0.
TitleCase divisorStore(const std::string& name, uint16_t title, uint32_t at, uint16_t operand, uint8_t p,
                       std::vector<BusBytes> memory) {
    // STA absolute with a little-endian operand; prepare writes $AA to $4207 first, so an expected
    // $AA there shows the high byte was not stored, and $12 shows it was.
    return {.name = rowName(name),
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x8D, uint8_t(operand), uint8_t(operand >> 8)}}},
            .before = {.a = 0x1234, .pc = at, .p = p},
            .prepare = timerLowWritten,
            .expect = {.pc = at + 3},
            .memory = std::move(memory)};
}

// All six fields start non-zero, so the SEI row can tell which fields it clears: it expects
// flashHold 9 and fadeStep 5 to stay, and the other four to become zero.
template <int32_t FlashHold, int32_t LongHold>
void holds(System& sys) {
    TitleHookState& h = sys.titleHooks;
    h.t4316_flashHold = FlashHold, h.t4316_fadeStep = 5, h.t4316_flashState = 935;
    h.t4316_saved5C = 0x6C, h.t4316_armed = 1, h.t4316_longHold = LongHold;
}

// Several tests change g_gamescreen.flashFilterMode, and Cartridge registers a stub variant.
// TearDown puts back mode 100 and the built-in families, so no later test inherits either change.
class Family4316 : public ::testing::Test {
protected:
    void TearDown() override {
        g_gamescreen.flashFilterMode = 100;
        titles::useTitleFamilies(titles::builtInTitleFamilies());
    }
};

// Worked values: 935 gives 15 x 2 / 5 = 6, 927 gives 15 >> 1 = 7, and 934 gives 15 / 3 = 5. In
// 16-bit mode only the low byte is scaled, so $120F becomes $1206.
TEST_F(Family4316, ScaleBrightness) {
    std::vector<TitleCase> cases = {
        brightness("935: $0F x 2 / 5 = 6", hookState<935>, 0x0F, 6, {state(935), countdown(0)}),
        brightness("927: $0F >> 1 = 7, the filters held two frames", hookState<927>, 0x0F, 7, {countdown(2)}),
        brightness("934: $0F / 3 = 5, held two frames", hookState<934>, 0x0F, 5, {countdown(2)}),
        brightness("935 in 16-bit mode: the high byte kept", hookState<935>, 0x120F, 0x1206, {}, {}, test::kAll16),
        brightness("971, a = 10: 6", hookState<971>, 10, 6, {state(971)}),
        brightness("971, a = 1: kept", hookState<971>, 1, 1, {}),
        brightness("928 with $0054 = $20: $2132 = $81, A kept", hookState<928>, 0x0F, 0x0F,
                   {fixedColour(colour::make(0, 0, 1))}, {{0x0054, {0x20}}}),
        brightness("928 with $0054 = $21: nothing written", hookState<928>, 0x0F, 0x0F, {fixedColour(0)},
                   {{0x0054, {0x21}}}),
        brightness("a state of no meaning: kept", hookState<500>, 0x0F, 0x0F, {state(500), countdown(0)}),
        brightness("no patch object: 927 halves, no countdown", withoutPatchObject, 0x0F, 7, {countdown(-1)}),
    };
    // Each of the five states gets one more row in which a brightness of 0 is stored; every such
    // row expects the state to drop to 0 and no countdown to be set.
    const std::pair<int, void (*)(System&)> states[] = {
        {927, hookState<927>}, {928, hookState<928>}, {934, hookState<934>}, {935, hookState<935>}, {971, hookState<971>}};
    for (const auto& [from, prepare] : states)
        cases.push_back(brightness("a = 0 ends state " + std::to_string(from), prepare, 0, 0, {state(0), countdown(0)}));
    // This batch runs under whatever filter mode the fixture left, before the loop below changes
    // it.
    runTitleCases(cases);

    // Under modes 0 and 1, 971 no longer scales (10 stays 10), while 927 still halves and still
    // holds the filters for two frames.
    for (const int option : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "-fp " << option);
        g_gamescreen.flashFilterMode = option;
        runTitleCases({brightness("971 without the flash-filter patches: kept", hookState<971>, 10, 10, {state(971)}),
                       brightness("927 still halves", hookState<927>, 0x0F, 7, {countdown(2)})});
    }
}

// $6097 holds $05 or $10, so its low nibble is 5 or 0. saved6C leaves every field zero except
// saved5C, which is $6C.
TEST_F(Family4316, DimFlashOnState) {
    const WorkRamBytes nibble5 = {0x6097, {0x05}}, nibble0 = {0x6097, {0x10}};
    const auto saved6C = hookState<0, 0, 0, 0x6C>;
    // Only the $A2 rows use these eight bytes at $7C20: a grey triple should write $5EF7 into each
    // of the four words, unless the first word already holds it.
    const std::vector<uint8_t> white(8, 0), whiteOnce = {0xF7, 0x5E, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> fourWhite = {0xF7, 0x5E, 0xF7, 0x5E, 0xF7, 0x5E, 0xF7, 0x5E};
    // Worked divisions: 24, 40, 88 / 11 gives 2, 3, 8; >> 3 gives 3, 5, 11; and 25, 12, 31 / 5
    // gives 5, 2, 6. A saved $5C other than $6C, a missing pair, K1 1, an all-$E1 triple or R = 0
    // each leave the triple as it was.
    runTitleCases({
        dimFlash("$3B, nibble 5: black whatever the palette", {0x3B, 0, true, 24, 40, 88}, {nibble5, referencePalette()},
                 saved6C, {0, 0, 0}),
        dimFlash("$3B, nibble 0, the reference palette: / 11", {0x3B, 0, true, 24, 40, 88},
                 {nibble0, referencePalette()}, saved6C, {2, 3, 8}),
        dimFlash("$3B, nibble 0, another palette: >> 3", {0x3B, 0, true, 24, 40, 88}, {nibble0, referencePalette(true)},
                 saved6C, {3, 5, 11}),
        dimFlash("$3B with saved $5C $6B: kept", {0x3B, 0, true, 24, 40, 88}, {nibble5}, hookState<0, 0, 0, 0x6B>,
                 {24, 40, 88}),
        dimFlash("$3B without the pair: kept", {0x3B, 0, false, 24, 40, 88}, {nibble5}, saved6C, {24, 40, 88}),
        dimFlash("$3B with K1 1: kept", {0x3B, 1, true, 24, 40, 88}, {nibble5}, saved6C, {24, 40, 88}),
        dimFlash("R = G = B = $E1: kept", {0x3B, 0, true, 0xE1, 0xE1, 0xE1}, {nibble5}, saved6C, {0xE1, 0xE1, 0xE1}),
        dimFlash("R = 0: kept", {0x3B, 0, true, 0, 40, 88}, {nibble5}, saved6C, {0, 40, 88}),
        dimFlash("$68, K1 1: / 5", {0x68, 1, true, 25, 12, 31}, {}, nullptr, {5, 2, 6}),
        dimFlash("$68, K1 0: kept", {0x68, 0, true, 25, 12, 31}, {}, nullptr, {25, 12, 31}),
        dimFlash("$A2, grey: four white words", {0xA2, 1, false, 20, 20, 20}, {{0x7C20, white}}, nullptr,
                 {20, 20, 20}, {{0x7E7C20, fourWhite}}),
        dimFlash("$A2, the first word white already: kept", {0xA2, 1, false, 20, 20, 20}, {{0x7C20, whiteOnce}},
                 nullptr, {20, 20, 20}, {{0x7E7C20, whiteOnce}}),
        dimFlash("$A2, not grey: kept", {0xA2, 1, false, 20, 20, 21}, {{0x7C20, white}}, nullptr, {20, 20, 21},
                 {{0x7E7C20, white}}),
        dimFlash("$A5, G = B = 0: R halved", {0xA5, 1, false, 21, 0, 0}, {}, nullptr, {10, 0, 0}),
        dimFlash("$A5, R 31, G = B = 20: R 25", {0xA5, 1, false, 31, 20, 20}, {}, nullptr, {25, 20, 20}),
        dimFlash("$A5, R 31, G 20, B 21: kept", {0xA5, 1, false, 31, 20, 21}, {}, nullptr, {31, 20, 21}),
        dimFlash("another kind: kept", {0x69, 1, true, 25, 12, 31}, {}, nullptr, {25, 12, 31}),
    });
}

TEST_F(Family4316, ArmSelectAndUpdate) {
    // A JMP $9000 at the trigger, with $E5 to $E7 holding the count, $45 and $CC; 4316 and 4318
    // arm at 130, and 4317 at 120.
    const auto arm = [](const char* name, uint16_t title, uint32_t at, uint8_t count, int64_t after) {
        TitleCase c = {.name = name,
                       .title = title,
                       .map = TitleMap::Mapping21,
                       .code = {{at, {0x4C, 0x00, 0x90}}},
                       .before = {.pc = at},
                       .workRam = {{0x00E5, {count, 0x45, 0xCC}}},
                       .expect = {.pc = (at & 0xFF0000) | 0x9000},
                       .hooks = {armed(after)}};
        return c;
    };
    // An LDA $10 with $E5 to $E7 holding the count, $47 and $CC. With 4316 armed, 126 sets state
    // 935 and disarms, while 125 sets 935 and stays armed.
    const auto update = [](const char* name, uint16_t title, uint32_t at, uint8_t count, void (*prepare)(System&),
                           int64_t stateAfter, int64_t armedAfter) {
        return load(name, title, at, {{0x00E5, {count, 0x47, 0xCC}}}, prepare, {}, {state(stateAfter), armed(armedAfter)});
    };
    // Starting from 927, the byte at $EB picks the state: 2 gives 971; $19, $2B and $72 give 928;
    // $B7 gives 934; and any other value keeps 927.
    const auto select = [](const char* name, uint8_t value, int64_t after) {
        return load(name, 4316, 0xC0B854, {{0x00EB, {value}}}, hookState<927>, {}, {state(after)});
    };
    runTitleCases({
        arm("4316 arms at 130", 4316, 0xC0B917, 130, 1),
        arm("4318 arms at 130", 4318, 0xC0B917, 130, 1),
        arm("4316 not at 120", 4316, 0xC0B917, 120, 0),
        arm("4317 arms at 120", 4317, 0xC0B84C, 120, 1),
        arm("4317 not at 130", 4317, 0xC0B84C, 130, 0),
        update("4316 ends at 126", 4316, 0xC0A795, 126, hookState<0, 1>, 935, 0),
        update("4316 armed, 125: 935, still armed", 4316, 0xC0A795, 125, hookState<0, 1>, 935, 1),
        update("4316 not armed: kept", 4316, 0xC0A795, 126, hookState<927, 0>, 927, 0),
        update("4317 ends at 116", 4317, 0xC0A6CA, 116, hookState<0, 1>, 935, 0),
        update("4317 armed, 126: still armed", 4317, 0xC0A6CA, 126, hookState<0, 1>, 935, 1),
        select("$EB = 2: 971", 0x02, 971),
        select("$EB = $19: 928", 0x19, 928),
        select("$EB = $2B: 928", 0x2B, 928),
        select("$EB = $72: 928", 0x72, 928),
        select("$EB = $B7: 934", 0xB7, 934),
        select("$EB = 3: kept", 0x03, 927),
        load("LDA d at $C0:B1F7: 927", 4316, 0xC0B1F7, {}, hookState<0>, {}, {state(927)}),
        load("4317's at $C0:B12C: 927", 4317, 0xC0B12C, {}, hookState<0>, {}, {state(927)}),
    });
}

// fadeStep starts at 7, so "keeps it" rows expect 7. For 4316, $5C must be 56, and $5B 32 gives 30
// while 24 gives 0; for 4317, $5C must be 55, and $5B 230, 239 and 245 give 40, 16 and 0.
TEST_F(Family4316, FadeStepSave5CAndFilterDelay) {
    const auto fade = [](const char* name, uint16_t title, uint32_t at, uint8_t at5B, uint8_t at5C, int64_t after) {
        return loadLong(name, title, at, {{0x005B, {at5B, at5C}}}, hookState<0, 0, 7>, {fadeStep(after)});
    };
    // $008F to $0091 hold $9A $BA $D0. With X = $0300 the row expects the byte at $7E:0300 set to
    // 8; with X = $2100 the 8 lands on register $2100 in bank 0 instead.
    const std::vector<WorkRamBytes> byX = {{0x008F, {0x9A, 0xBA, 0xD0}}};
    // $5B = $FB with $D019 in $5C and $5D holds the filters off for 32 frames.
    const std::vector<WorkRamBytes> hold = {{0x005B, {0xFB, 0x19, 0xD0}}};
    std::vector<TitleCase> cases = {
        fade("4316: $5B 32 gives 30", 4316, 0xC1C6F7, 32, 56, 30),
        fade("4316: $5B 24 gives 0", 4316, 0xC1C6F7, 24, 56, 0),
        fade("4316: $5B 25 keeps it", 4316, 0xC1C6F7, 25, 56, 7),
        fade("4316: $5C 55 keeps it", 4316, 0xC1C6F7, 32, 55, 7),
        fade("4318: $5B 32 gives 30", 4318, 0xC1C6F7, 32, 56, 30),
        fade("4317: $5B 230 gives 40", 4317, 0xC1C6A8, 230, 55, 40),
        fade("4317: $5B 239 gives 16", 4317, 0xC1C6A8, 239, 55, 16),
        fade("4317: $5B 245 gives 0", 4317, 0xC1C6A8, 245, 55, 0),
        fade("4317: $5B 231 keeps it", 4317, 0xC1C6A8, 231, 55, 7),
        fade("4317: $5C 56 keeps it", 4317, 0xC1C6A8, 32, 56, 7),
        loadLong("$5C saved at $C1:EBB5", 4316, 0xC1EBB5, {{0x005C, {0x6C}}}, nullptr,
                 {KMRD_HOOK_FIELD(t4316_saved5C, 0x6C)}),
        loadLong("4317's at $C1:EB50", 4317, 0xC1EB50, {{0x005C, {0x6C}}}, nullptr,
                 {KMRD_HOOK_FIELD(t4316_saved5C, 0x6C)}),
        loadLong("delay: the byte at X = $0300 set to 8", 4316, 0xC1EB96, byX, nullptr, {countdown(0)},
                 {{0x7E0300, {8}}}, 0x0300),
        loadLong("delay: X = $2100 writes the register", 4316, 0xC1EB96, byX, nullptr, {}, {{0x002100, {8}}}, 0x2100),
        loadLong("delay: $5B $FB and $D019 hold the filters 32 frames", 4316, 0xC1EB96, hold, nullptr, {countdown(32)}),
        loadLong("delay: 4317's at $C1:EB31", 4317, 0xC1EB31, hold, nullptr, {countdown(32)}),
    };
    runTitleCases(cases);
    // Modes 0 and 1 turn off both effects: the byte at $0300 stays 0 and the countdown stays 0.
    for (const int option : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "-fp " << option);
        g_gamescreen.flashFilterMode = option;
        runTitleCases({
            loadLong("no flash-filter patches: no byte set", 4316, 0xC1EB96, byX, nullptr, {}, {{0x7E0300, {0}}},
                     0x0300),
            loadLong("no flash-filter patches: no hold", 4316, 0xC1EB96, hold, nullptr, {countdown(0)}),
        });
    }
}

TEST_F(Family4316, ColourDimming) {
    const std::vector<uint8_t> signature(titles::family4316PaletteSignature.begin(),
                                         titles::family4316PaletteSignature.end());
    // Flipping bit 0 of the first byte makes the signature miss, so the "another signature" row
    // expects both copies to stay untouched.
    std::vector<uint8_t> otherSignature = signature;
    otherSignature[0] ^= 1;
    // Built-in colours 0, 5 and 47 at 75%, worked by hand: (0, 31, 0) -> (0, 23, 0); (5, 26, 15) ->
    // (4, 19, 11); (15, 16, 14) -> (11, 12, 10).
    const auto dimmed = [](uint32_t base) {
        // Colours 0, 5 and 47 sit at word offsets 0, 10 and 94. As words, (0, 23, 0) is 23 << 5 =
        // $02E0, (4, 19, 11) is 4 + 608 + 11264 = $2E64, and (11, 12, 10) is $298B.
        return std::vector<BusBytes>{{base, {0xE0, 0x02}}, {base + 10, {0x64, 0x2E}}, {base + 94, {0x8B, 0x29}}};
    };
    // The same three dimmed words are expected in both copies, at $7E:7EA0 and $7E:7CA0.
    std::vector<BusBytes> both = dimmed(0x7E7EA0);
    for (const BusBytes& b : dimmed(0x7E7CA0)) both.push_back(b);
    // The signature goes to $7EA2. JSR $9000 pushes a two-byte return address, so S drops from
    // $01F0 to $01EE and PC moves to $9000; REP #$00 is two bytes long, so PC moves to `at` + 2.
    const auto palette = [&](const char* name, uint8_t opcode, uint32_t at, const std::vector<uint8_t>& bytes,
                             std::vector<BusBytes> memory) {
        TitleCase c = {.name = name,
                       .title = 4316,
                       .map = TitleMap::Mapping21,
                       .code = {{at, {opcode, 0x00, 0x90}}},
                       .before = {.s = 0x01F0, .pc = at},
                       .workRam = {{0x7EA2, bytes}},
                       .expect = {.pc = opcode == 0x20 ? (at & 0xFF0000) | 0x9000 : at + 2},
                       .memory = std::move(memory)};
        if (opcode == 0x20) c.expect.s = 0x01EE;
        return c;
    };
    // Only the first word of each copy is checked; it must stay zero when the signature misses.
    const std::vector<BusBytes> untouched = {{0x7E7EA0, {0, 0}}, {0x7E7CA0, {0, 0}}};

    const std::vector<uint8_t> watched = {0x1F, 0x1F, 0x1F}, watchedOff = {0x1F, 0x1F, 0x1E};
    // The triple at $0014 starts at 30, 30, 30. When the watched bytes match and the fade step is
    // non-zero, the triple and all three watched bytes become 10; otherwise both stay as they
    // were.
    const auto dimRam = [](const char* name, uint16_t title, uint32_t at, uint32_t word, std::vector<uint8_t> bytes,
                           void (*prepare)(System&), uint8_t after) {
        const std::vector<uint8_t> watchedAfter = after == 10 ? std::vector<uint8_t>(3, 10) : bytes;
        return ret(name, title, at, {{word, std::move(bytes)}, {0x0014, {30, 0, 30, 0, 30}}}, prepare,
                   {{0x7E0014, {after, 0, after, 0, after}}, {0x7E0000 + word, watchedAfter}});
    };
    // $6F31 to $6F33 hold `q`, and $0022 to $0027 hold three words. In case A, (9 >> 1) << 5 =
    // 128, so $0024 becomes $0080 and the next word is cleared. In case B, $03E0 and $7C00 become
    // $0240 and $4800, i.e. green and blue 31 become 18.
    const auto screen = [](const char* name, std::vector<uint8_t> q, std::vector<uint8_t> words,
                           std::vector<uint8_t> after) {
        return ret(name, 4316, 0xC1FCAB, {{0x6F31, q}, {0x0022, std::move(words)}}, nullptr, {{0x7E0022, after}});
    };
    runTitleCases({
        palette("REP at $C1:1E18: both copies dimmed", 0xC2, 0xC11E18, signature, both),
        palette("JSR at $C1:1C77: both copies dimmed", 0x20, 0xC11C77, signature, both),
        palette("another signature: nothing", 0xC2, 0xC11E18, otherSignature, untouched),
        dimRam("4316: watched $1F1F $1F and a fade step: all 10", 4316, 0xC1EBC4, 0x88C2, watched, hookState<0, 0, 3>, 10),
        dimRam("4316: no fade step: kept", 4316, 0xC1EBC4, 0x88C2, watched, hookState<0, 0, 0>, 30),
        dimRam("4316: watched byte $1E: kept", 4316, 0xC1EBC4, 0x88C2, watchedOff, hookState<0, 0, 3>, 30),
        dimRam("4317: at $8892", 4317, 0xC1EB5F, 0x8892, watched, hookState<0, 0, 3>, 10),
        screen("case A: $0024 = (9 >> 1) << 5", {0xF8, 0x55, 0xD0}, {9, 0, 0, 7, 0, 9}, {9, 0, 0x80, 0, 0, 0}),
        screen("case A with $0024 set: kept", {0x18, 0x56, 0xD0}, {9, 0, 1, 7, 0, 9}, {9, 0, 1, 7, 0, 9}),
        screen("case B: green and blue at 60%", {0xDE, 0x55, 0xD0}, {9, 0, 0xE0, 0x03, 0x00, 0x7C},
               {9, 0, 0x40, 0x02, 0x00, 0x48}),
        screen("case B at $56 $3E", {0x3E, 0x56, 0xD0}, {9, 0, 0xE0, 0x03, 0x00, 0x7C}, {9, 0, 0x40, 0x02, 0x00, 0x48}),
        screen("Q + 2 = $D1: kept", {0xDE, 0x55, 0xD1}, {9, 0, 0xE0, 0x03, 0x00, 0x7C}, {9, 0, 0xE0, 0x03, 0x00, 0x7C}),
        screen("another pair: kept", {0xDF, 0x55, 0xD0}, {9, 0, 0xE0, 0x03, 0x00, 0x7C}, {9, 0, 0xE0, 0x03, 0x00, 0x7C}),
    });
}

TEST_F(Family4316, DivisorStoreAndHolds) {
    // prepare leaves $AA in $4207: onlyLow expects it still there, while both expects A's high
    // byte $12 there.
    const std::vector<BusBytes> onlyLow = {{0x004206, {0x34}}, {0x004207, {0xAA}}};
    const std::vector<BusBytes> both = {{0x004206, {0x34}}, {0x004207, {0x12}}};
    // A PLX at $C0:4ADE pulls $1234; a byte of 15 at $11F0 sets flashHold to 16, and 14 leaves it
    // at 0.
    const auto pull = [](const char* name, uint8_t at11F0, int64_t after) {
        return TitleCase{.name = name,
                         .title = 4316,
                         .map = TitleMap::Mapping21,
                         .code = {{0xC04ADE, {0xFA}}},
                         .before = {.s = 0x01F0, .pc = 0xC04ADE},
                         .workRam = {{0x01F1, {0x34, 0x12}}, {0x11F0, {at11F0}}},
                         .expect = {.x = 0x1234, .s = 0x01F2, .pc = 0xC04ADF},
                         .hooks = {KMRD_HOOK_FIELD(t4316_flashHold, after)}};
    };
    // STX $1000 stores X = $5678 as normal; in addition, $C2A8 at $1F60 sets longHold to 1500, and
    // $C2A9 leaves it at 0.
    const auto storeX = [](const char* name, uint16_t title, uint32_t at, uint8_t low, int64_t after) {
        return TitleCase{.name = name,
                         .title = title,
                         .map = TitleMap::Mapping21,
                         .code = {{at, {0x8E, 0x00, 0x10}}},
                         .before = {.x = 0x5678, .pc = at},
                         .workRam = {{0x1F60, {low, 0xC2}}},
                         .expect = {.pc = at + 3},
                         .memory = {{0x7E1000, {0x78, 0x56}}},
                         .hooks = {KMRD_HOOK_FIELD(t4316_longHold, after)}};
    };
    // An LDX #$1234 at $C1:EBD7 with $5B = $94; a $5C of $B8 turns $5B into $A1, and $B9 keeps
    // $94.
    const auto patchByte = [](const char* name, uint8_t at5C, uint8_t after) {
        return TitleCase{.name = name,
                         .title = 4316,
                         .map = TitleMap::Mapping21,
                         .code = {{0xC1EBD7, {0xA2, 0x34, 0x12}}},
                         .before = {.pc = 0xC1EBD7},
                         .workRam = {{0x005B, {0x94, at5C}}},
                         .expect = {.x = 0x1234, .pc = 0xC1EBDA},
                         .memory = {{0x7E005B, {after}}}};
    };
    // At $EE:3EFF and $EE:3F2E, 4316 and 4318 store only $4206; 4317 does the same at $EE:3EF9 and
    // $EE:3F28 instead. An 8-bit store, operand $4204, or any other address stores both bytes.
    runTitleCases({
        divisorStore("16-bit at $EE:3EFF: $4206 alone", 4316, 0xEE3EFF, 0x4206, test::kAll16, onlyLow),
        divisorStore("16-bit at $EE:3F2E: $4206 alone", 4316, 0xEE3F2E, 0x4206, test::kAll16, onlyLow),
        divisorStore("4318 at $EE:3EFF", 4318, 0xEE3EFF, 0x4206, test::kAll16, onlyLow),
        divisorStore("operand $4204: both bytes", 4316, 0xEE3EFF, 0x4204, test::kAll16,
                     {{0x004204, {0x34}}, {0x004205, {0x12}}}),
        divisorStore("8-bit: the default store", 4316, 0xEE3EFF, 0x4206, kM8, onlyLow),
        divisorStore("4317 at $EE:3EF9: $4206 alone", 4317, 0xEE3EF9, 0x4206, test::kAll16, onlyLow),
        divisorStore("4317 at $EE:3F28: $4206 alone", 4317, 0xEE3F28, 0x4206, test::kAll16, onlyLow),
        divisorStore("4317 at $EE:3EFF: both bytes", 4317, 0xEE3EFF, 0x4206, test::kAll16, both),
        divisorStore("elsewhere: both bytes", 4316, 0xEE3F00, 0x4206, test::kAll16, both),
        {.name = "SEI at $00:FF00 clears four fields",
         .title = 4316,
         .map = TitleMap::Mapping21,
         .code = {{0x00FF00, {0x78}}},
         .before = {.pc = 0x00FF00},
         .prepare = holds<9, 800>,
         .expect = {.pc = 0x00FF01, .p = kFlagI},
         .hooks = {KMRD_HOOK_FIELD(t4316_flashHold, 9), fadeStep(5), state(0), KMRD_HOOK_FIELD(t4316_saved5C, 0),
                   armed(0), KMRD_HOOK_FIELD(t4316_longHold, 0)}},
        pull("PLX with $11F0 = 15: hold 16", 15, 16),
        pull("PLX with $11F0 = 14: kept", 14, 0),
        storeX("STX with $1F60 = $C2A8: 1500", 4316, 0xC0AB96, 0xA8, 1500),
        storeX("STX with $1F60 = $C2A9: kept", 4316, 0xC0AB96, 0xA9, 0),
        storeX("4317's STX at $C0:AACB", 4317, 0xC0AACB, 0xA8, 1500),
        patchByte("LDX # with $94 $B8: $5B = $A1", 0xB8, 0xA1),
        patchByte("LDX # with $94 $B9: kept", 0xB9, 0x94),
    });
}

// family4316.s stores the brightness $0F through the scaling store for eight frames and shows what it
// stored. State 927 halves it to 7 and holds the flash filters off for two gate questions after each
// store; the gate is asked once per frame, so it answers false while the stores go on and for one
// frame after, then true. A stub store shows 15 and never holds the filters.
TEST_F(Family4316, Cartridge) {
    struct Run {
        const char* name;
        bool stub;
        uint8_t shown;
        int heldFrames;  // gate answers false from the first store frame on
    };
    // The title's store shows 7 and holds the filters for the eight store frames plus one more, so
    // the gate turns true at frame 9; the stub shows 15 and never holds them.
    const Run runs[] = {{"the title's store", false, 7, 9}, {"a stub store", true, 15, 0}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        // Mode 2, unlike modes 0 and 1 above, under which the filter patches are expected to be
        // off.
        g_gamescreen.flashFilterMode = 2;
        titles::prepareTitle(4316);
        if (run.stub) {
            // This replaces title 4316's handler for opcode $85 with the default one, so $0F
            // reaches $2100 unscaled; TearDown puts the built-in families back.
            ASSERT_TRUE(registerTitleVariant(4316, 0x85, defaultHandler(0x85)));
        }
        TitleImageMachine machine(readTitleImage(FAMILY4316_BIN), {.title = 4316, .map = TitleMap::Mapping21});
        ASSERT_EQ(machine.status(), 0);
        ASSERT_NE(g_romPatches, nullptr);
        ASSERT_TRUE(g_romPatches->patchSets & kTarzicSet);
        System& sys = machine.system();
        // Runs at most 60 frames until $0020 reaches 1, i.e. until the first store has happened.
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0x20] == 1; }, 60), 0) << "no store came";
        FlashFilterSet set;
        for (int frame = 0; frame < 12; ++frame) {
            SCOPED_TRACE(::testing::Message() << "frame " << frame << " after the first store");
            if (frame > 0) {
                int asked = 0;
                // The predicate is false on its first call and true on its second; since it is
                // asked once per frame, this runs exactly one frame.
                machine.runFramesUntil([&] { return asked++ == 1; }, 1);  // one frame
            }
            EXPECT_EQ(sys.ioShadow[0x2100], run.shown);
            // The gate must answer false for frames 0 to heldFrames - 1 and true from then on.
            EXPECT_EQ(g_romPatches->IsFlashFilterActive(set), frame >= run.heldFrames);
        }
        // After the twelve frames the count has stopped at 8, so the stores ended within the
        // frames checked above.
        EXPECT_EQ(sys.workRam[0x20], 8);
    }
}

// Away from the trigger addresses, each of 4316, 4317 and 4318 must behave exactly like the
// default handlers.
TEST_F(Family4316, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4316, 4317, 4318}); }

}  // namespace family4316_tests
}  // namespace KMRD::testing
