// Family 4243: the flash countdown and its arming, the effect table, the slowed blink, the replaced
// stored byte and the grey drawn for white.

#include <gtest/gtest.h>

#include <string>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4243_tests {

using test::kFlagN;
using test::kFlagZ;
using test::kM8;

// Template arguments turn each distinct effect into a separate plain function, so it converts to
// the `void (*)(System&)` prepare slot, which a capturing lambda could not. The three fields are
// set together, as one row of the effect table would set them.
template <int32_t Active, int32_t BlinkMode, int32_t StoreValue>
void effect(System& sys) {
    sys.titleHooks.t4243_active = Active;
    sys.titleHooks.t4243_blinkMode = BlinkMode;
    sys.titleHooks.t4243_storeValue = StoreValue;
}

// Like `effect`, one instantiation per countdown value gives a plain function for the prepare
// slot.
template <int32_t Countdown>
void countdown(System& sys) {
    sys.titleHooks.t4243_flashCountdown = Countdown;
}

// Sets only the key. The effect fields keep their defaults until the store at $C1:A184 looks the
// key up.
template <int32_t Key>
void key(System& sys) {
    sys.titleHooks.t4243_key = Key;
}

// BIT #$00 at `at` with A's low byte `a` under the effect of `prepare`.
TitleCase blink(const std::string& name, uint32_t at, uint8_t a, void (*prepare)(System&), uint32_t pcAfter) {
    // Z is expected only when the PC ends at `at` + 2, meaning the BIT #$00 itself ran: ANDing
    // with $00 always gives zero. When the hook sends the PC elsewhere the BIT never executes and
    // P must stay plain kM8. The fixed high byte $55 means only the low byte varies from case to
    // case.
    return {.name = rowName(name),
            .title = 4243,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x89, 0x00}}},
            .before = {.a = uint16_t(0x5500 | a), .pc = at, .p = kM8},
            .prepare = prepare,
            .expect = {.pc = pcAfter, .p = uint8_t(kM8 | (pcAfter == at + 2 ? kFlagZ : 0))}};
}

// JML [$0010] at `at` to $00:9000 with the countdown `before`.
TitleCase frameJump(const char* name, uint32_t at, void (*prepare)(System&), int64_t after) {
    // The operand $0010 points into work RAM, where the bytes 00 90 00 are read low, high, bank,
    // giving the target $00:9000. Only the countdown is checked afterwards.
    return {.name = name,
            .title = 4243,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xDC, 0x10, 0x00}}},
            .before = {.pc = at},
            .workRam = {{0x0010, {0x00, 0x90, 0x00}}},
            .prepare = prepare,
            .expect = {.pc = 0x009000},
            .hooks = {KMRD_HOOK_FIELD(t4243_flashCountdown, after)}};
}

// Returned as a vector so callers can append further fields, as the SEI case does.
std::vector<HookValue> flash(int64_t countdown, int64_t mode) {
    return {KMRD_HOOK_FIELD(t4243_flashCountdown, countdown), KMRD_HOOK_FIELD(t4243_flashMode, mode)};
}

// Field order matches the template parameters of `effect`, so a case can prepare with `effect<a,
// b, c>` and expect `effectFields(a, b, c)`.
std::vector<HookValue> effectFields(int64_t active, int64_t blinkMode, int64_t storeValue) {
    return {KMRD_HOOK_FIELD(t4243_active, active), KMRD_HOOK_FIELD(t4243_blinkMode, blinkMode),
            KMRD_HOOK_FIELD(t4243_storeValue, storeValue)};
}

// STA $1000 at `at` (8-bit A $42, DBR 0).
TitleCase store(const char* name, uint32_t at, void (*prepare)(System&), uint8_t stored,
                std::vector<HookValue> hooks = {}) {
    // With DBR 0, $1000 lies in the low mirror of work RAM, which is why the written byte is
    // checked at $7E:1000. A's low byte is expected to equal the stored byte, so a replaced store
    // also replaces A: $42 becomes $E3 in the active case.
    return {.name = name,
            .title = 4243,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x8D, 0x00, 0x10}}},
            .before = {.a = 0x0042, .pc = at, .p = kM8},
            .prepare = prepare,
            .expect = {.a = uint16_t(0x0000 | stored), .pc = at + 3},
            .memory = {{0x7E1000, {stored}}},
            .hooks = std::move(hooks)};
}

// Colours 65 + slot, 81 + slot, 97 + slot and 113 + slot.
std::vector<CgramColours> slotColours(int slot, uint16_t c65, uint16_t c81, uint16_t c97, uint16_t c113) {
    // For slot 1 the colours are 66, 82, 98 and 114; for slot 15 they are 80, 96, 112 and 128.
    return {{uint8_t(65 + slot), {c65}}, {uint8_t(81 + slot), {c81}}, {uint8_t(97 + slot), {c97}},
            {uint8_t(113 + slot), {c113}}};
}

// LDA $C1:<operand>,X at $C1:D2BD with 8-bit A: the byte `loaded` at the effective address.
TitleCase grey(const std::string& name, uint16_t operand, uint16_t x, uint8_t loaded, uint8_t switchByte,
               std::vector<CgramColours> cgram, uint8_t after) {
    // The operand and X are added in 16 bits, so any carry is dropped rather than moving into the
    // next bank. For example, $0900 + $0084 gives $C1:0984.
    const uint32_t address = 0xC10000 | uint16_t(operand + x);
    // N and Z come from the 8-bit result. A result of $8C sets N, $7F sets neither, and $00 would
    // set Z.
    const uint8_t flags = uint8_t(kM8 | (after == 0 ? kFlagZ : 0) | (after & 0x80 ? kFlagN : 0));
    // A's high byte $33 must survive unchanged, because only the low byte is loaded with 8-bit A.
    return {.name = rowName(name),
            .title = 4243,
            .map = TitleMap::Mapping21,
            .code = {{0xC1D2BD, {0xBF, uint8_t(operand), uint8_t(operand >> 8), 0xC1}}, {address, {loaded}}},
            .before = {.a = 0x3300, .x = x, .pc = 0xC1D2BD, .p = kM8},
            .workRam = {{0x0D07, {switchByte}}},
            .cgram = std::move(cgram),
            .expect = {.a = uint16_t(0x3300 | after), .pc = 0xC1D2C1, .p = flags}};
}

// The cases are collected and run in a single pass, so each case's name is what identifies a
// failure.
TEST(Family4243, Cases) {
    // This is the table row for key $1624 (active 22, blink mode 7), the one the blink hook slows.
    const auto slow = effect<22, 7, 0>;
    std::vector<TitleCase> cases;
    // Under this row, A's low byte 1, 2, 3 or 255 is expected to leave the PC at $C1:AC3E, and 0,
    // 4, 5 or 6 at $C1:AC51. Neither is `at` + 2, so Z stays clear in all eight cases.
    for (const uint8_t a : {1, 2, 3, 255}) cases.push_back(blink("blink mode 7, a = " + std::to_string(a), 0xC1AC3A, a, slow, 0xC1AC3E));
    for (const uint8_t a : {0, 4, 5, 6}) cases.push_back(blink("blink mode 7, a = " + std::to_string(a), 0xC1AC3A, a, slow, 0xC1AC51));
    // Blink mode 0, or mode 7 with `active` 0, is expected to leave the PC at `at` + 2: the BIT
    // runs and sets Z.
    cases.push_back(blink("blink mode 0 runs the BIT #", 0xC1AC3A, 1, effect<20, 0, 0xE3>, 0xC1AC3C));
    cases.push_back(blink("blink mode 7 without an effect runs the BIT #", 0xC1AC3A, 1, effect<0, 7, 0>, 0xC1AC3C));
    // The same offset in bank $41 is expected to run the BIT, so the trigger depends on bank $C1.
    cases.push_back(blink("blink mode 7 in the mirror bank $41 (24-bit form)", 0x41AC3A, 1, slow, 0x41AC3C));

    // The jump charges the opcode fetch alone (one slow ROM read, 8 master clocks); the BIT # would
    // add its operand's.
    TitleCase charged = blink("the slowed blink charges the opcode fetch only", 0xC1AC3A, 1, slow, 0xC1AC3E);
    // The cycle counts are set after construction because `blink` takes no cycle argument. The
    // slowed case expects half the BIT's count, one charged read against two.
    charged.cycles = 2048;
    cases.push_back(charged);
    TitleCase full = blink("the BIT # charges its operand as well", 0xC1AC3A, 1, effect<20, 0, 0xE3>, 0xC1AC3C);
    full.cycles = 4096;
    cases.push_back(full);

    // Only the JML at $00:FF07 changes the countdown. Before and after: 200 becomes 120, -5
    // becomes 0 and 50 becomes 49. The same JML at $00:FF0A keeps 50.
    cases.push_back(frameJump("countdown 200 -> 120", 0x00FF07, countdown<200>, 120));
    cases.push_back(frameJump("countdown -5 -> 0", 0x00FF07, countdown<-5>, 0));
    cases.push_back(frameJump("countdown 50 -> 49", 0x00FF07, countdown<50>, 49));
    cases.push_back(frameJump("JML [a] elsewhere: 50 kept", 0x00FF0A, countdown<50>, 50));

    // These are the expectations for all six fields at zero: countdown and mode, the three effect
    // fields, and the key.
    std::vector<HookValue> cleared = flash(0, 0);
    for (const HookValue& h : effectFields(0, 0, 0)) cleared.push_back(h);
    cleared.push_back(KMRD_HOOK_FIELD(t4243_key, 0));
    cases.push_back({.name = "SEI at $00:FF00 clears the six fields",
                     .title = 4243,
                     .map = TitleMap::Mapping21,
                     .code = {{0x00FF00, {0x78}}},
                     .before = {.pc = 0x00FF00},
                     .prepare = [](System& sys) {
                         // Every field starts nonzero, so each zero after the SEI shows that the
                         // SEI itself cleared it.
                         TitleHookState& h = sys.titleHooks;
                         h.t4243_key = 0x1624, h.t4243_flashCountdown = 7, h.t4243_flashMode = 2;
                         h.t4243_active = 22, h.t4243_blinkMode = 7, h.t4243_storeValue = 0xE3;
                     },
                     .expect = {.pc = 0x00FF01, .p = test::kFlagI},
                     .hooks = cleared});
    // There is no prepare step, so the flash fields start from their defaults. The INC must still
    // raise work RAM $1000 from $41 to $42 as usual while setting countdown 3 and mode 9.
    cases.push_back({.name = "INC a at $C3:D5CD: countdown 3, mode 9",
                     .title = 4243,
                     .map = TitleMap::Mapping21,
                     .code = {{0xC3D5CD, {0xEE, 0x00, 0x10}}},
                     .before = {.pc = 0xC3D5CD, .p = kM8},
                     .workRam = {{0x1000, {0x41}}},
                     .expect = {.pc = 0xC3D5D0},
                     .memory = {{0x7E1000, {0x42}}},
                     .hooks = flash(3, 9)});
    // SEP #$20 must still set M while the hook sets countdown 10 and mode 1.
    cases.push_back({.name = "SEP at $C0:A0DF: countdown 10, mode 1",
                     .title = 4243,
                     .map = TitleMap::Mapping21,
                     .code = {{0xC0A0DF, {0xE2, 0x20}}},
                     .before = {.pc = 0xC0A0DF},
                     .expect = {.pc = 0xC0A0E1, .p = kM8},
                     .hooks = flash(10, 1)});
    // In both cases the key is expected to take the value of X. Only X $BDD6 also arms the flash
    // (countdown 90, mode 2); with X $1624 the flash is expected at 0.
    for (const uint16_t x : {0xBDD6, 0x1624}) {
        std::vector<HookValue> hooks = x == 0xBDD6 ? flash(90, 2) : flash(0, 0);
        // The key entry is built with 0 and its value is then overwritten with X, so the one loop
        // body serves both values.
        hooks.push_back(KMRD_HOOK_FIELD(t4243_key, 0));
        hooks.back().value = x;
        cases.push_back({.name = x == 0xBDD6 ? "LDA al,x at $C1:96E3, X $BDD6: key and flash" : "LDA al,x at $C1:96E3, X $1624: key",
                         .title = 4243,
                         .map = TitleMap::Mapping21,
                         .code = {{0xC196E3, {0xBF, 0x00, 0x00, 0x7E}}},
                         .before = {.x = x, .pc = 0xC196E3, .p = kM8},
                         .expect = {.pc = 0xC196E7, .p = kM8 | kFlagZ},
                         .hooks = hooks});
    }

    // The key is looked up when the store at $C1:A184 runs. $1624, $04A6 and $A8A4 each select a
    // different row, and $1234 matches none, so all three fields are expected at 0. The byte
    // written stays the game's $42 in every one of these cases.
    cases.push_back(store("key $1624: blink mode 7", 0xC1A184, key<0x1624>, 0x42, effectFields(22, 7, 0)));
    cases.push_back(store("key $04A6: the stored byte $E3", 0xC1A184, key<0x04A6>, 0x42, effectFields(20, 0, 0xE3)));
    cases.push_back(store("key $A8A4, the last row", 0xC1A184, key<0xA8A4>, 0x42, effectFields(71, 0, 0xE3)));
    cases.push_back(store("key $1234, no row: nothing", 0xC1A184, key<0x1234>, 0x42, effectFields(0, 0, 0)));
    // At $C1:AC4D the byte is expected to become $E3 only when both `active` and the store value
    // are nonzero. Either one at zero leaves the game's $42.
    cases.push_back(store("the stored byte replaced while active", 0xC1AC4D, effect<20, 0, 0xE3>, 0xE3));
    cases.push_back(store("not active: the game's byte", 0xC1AC4D, effect<0, 0, 0xE3>, 0x42));
    cases.push_back(store("store value 0: the game's byte", 0xC1AC4D, effect<22, 7, 0>, 0x42));
    // Loading at $C1:9681 is expected to clear `active` and the store value but keep blink mode 7,
    // while A still gets the work RAM byte $05.
    cases.push_back({.name = "LDA a at $C1:9681 ends the effect",
                     .title = 4243,
                     .map = TitleMap::Mapping21,
                     .code = {{0xC19681, {0xAD, 0x00, 0x10}}},
                     .before = {.pc = 0xC19681, .p = kM8},
                     .workRam = {{0x1000, {0x05}}},
                     .prepare = effect<22, 7, 0xE3>,
                     .expect = {.a = 0x0005, .pc = 0xC19684},
                     .hooks = effectFields(0, 7, 0)});

    // Slot 1 (X $84): colours 66 (20, 10, 0) and 82 (10, 20, 10) count; 98 is black and 114 has bit 15
    // alone. Average (15, 15, 5): L = 15 x 0.586611 + 15 x 0.298912 + 5 x 0.114478 = 13.86, v = 19,
    // the grey $4E73.
    const auto slot1 = slotColours(1, colour::make(20, 10, 0), colour::make(10, 20, 10), 0x0000, 0x8000);
    // In slot 0 the colours 65, 81 and 113 are black and 97 has bit 15 alone, so no colour counts.
    // The grey then sits at its floor of 12: make(12, 12, 12) = $318C.
    const auto black0 = slotColours(0, 0, 0, 0x8000, 0);
    // A loaded $FF yields the low byte of the grey, $8C. Other loaded values, such as $12 in the
    // next case, yield the high byte, $31.
    cases.push_back(grey("no colour: $FF -> $8C", 0x0900, 0x0082, 0xFF, 0x80, black0, 0x8C));
    cases.push_back(grey("no colour: $12 -> $31", 0x0900, 0x0082, 0x12, 0x80, black0, 0x31));
    // $73 and $4E are the low and high bytes of $4E73, which is make(19, 19, 19). The $C0 switch
    // byte shows that other bits beside bit 7 do not matter.
    cases.push_back(grey("slot 1: $FF -> $73", 0x0900, 0x0084, 0xFF, 0x80, slot1, 0x73));
    cases.push_back(grey("slot 1: $00 -> $4E", 0x0900, 0x0084, 0x00, 0xC0, slot1, 0x4E));
    // X $0990 with the operand $C1:0000 gives slot 1799, held to 15: colour 80 white, v = 31 + 6, held
    // to 31.
    cases.push_back(grey("slot held to 15: $00 -> $7F", 0x0000, 0x0990, 0x00, 0x80, slotColours(15, 0x7FFF, 0, 0, 0),
                         0x7F));
    // X 0 with the operand $C1:0982: slot -65, held to 0. Colour 97 alone, (0, 0, 31): L = 3.55, v = 9,
    // raised to 12.
    cases.push_back(grey("slot held to 0: $FF -> $8C", 0x0982, 0x0000, 0xFF, 0x80,
                         slotColours(0, 0, 0, colour::make(0, 0, 31), 0), 0x8C));
    // Only bit 7 of $0D07 is checked: $80 and $C0 replace the byte, while $7F returns the loaded
    // byte unchanged.
    cases.push_back(grey("work RAM $0D07 bit 7 clear: loaded", 0x0900, 0x0082, 0xFF, 0x7F, black0, 0xFF));
    // Addresses $C1:0980 and $C1:09A0 lie outside the replaced span, so the loaded byte $12 is
    // returned as is.
    cases.push_back(grey("$C1:0980, before the white: loaded", 0x0900, 0x0080, 0x12, 0x80, black0, 0x12));
    cases.push_back(grey("$C1:09A0, after the white: loaded", 0x0900, 0x00A0, 0x12, 0x80, black0, 0x12));
    // All cases share one set-up and are checked in turn, with each failure named by its case.
    runTitleCases(cases);
}

// Checks that 4243's variants behave like the default title wherever none of the triggers above
// fire.
TEST(Family4243, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4243}); }

}  // namespace family4243_tests
}  // namespace KMRD::testing
