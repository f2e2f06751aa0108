// Family 4335: the flag sites, the arming of the colour percentage, the brightness store, the three
// colour limits and the fixed-colour scaling; on a cartridge, the frame runner's end of the
// percentage and of the flags.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/families/Family4335.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4335_tests {

using test::kAll8;
using test::kM8;

HookValue percent(int64_t value) { return KMRD_HOOK_FIELD(t4335_colourPercent, value); }
HookValue strength(int64_t value) { return KMRD_HOOK_FIELD(t4335_strength, value); }
HookValue flags(int64_t value) { return KMRD_HOOK_FIELD(t4335_flashFlags, value); }

template <int32_t Percent, int32_t Strength, int32_t Flags>
void hookState(System& sys) {
    sys.titleHooks.t4335_colourPercent = Percent;
    sys.titleHooks.t4335_strength = Strength;
    sys.titleHooks.t4335_flashFlags = Flags;
}

// One instruction at `at` (8-bit A and index, X = 0): the fields after. The instruction's own effect
// on the registers is the code's: SEI, SEC and DEC $1000 (from 0) set their flag, LDA # loads 1.
TitleCase site(const std::string& name, uint16_t title, uint32_t at, std::vector<uint8_t> code, void (*prepare)(System&),
               int64_t percentAfter, int64_t strengthAfter, int64_t flagsAfter) {
    const uint32_t length = uint32_t(code.size());
    RegistersAfter after = {.pc = at + length};
    switch (code[0]) {
    case 0x78: after.p = kAll8 | test::kFlagI; break;
    case 0x38: after.p = kAll8 | test::kFlagC; break;
    case 0xDE: after.p = kAll8 | test::kFlagN; break;
    case 0xA9: after.a = 0x0001; break;
    default: break;
    }
    return {.name = rowName(name),
            .title = title,
            .code = {{at, std::move(code)}},
            .before = {.pc = at, .p = kAll8},
            .prepare = prepare,
            .expect = after,
            .hooks = {percent(percentAfter), strength(strengthAfter), flags(flagsAfter)}};
}

const std::vector<uint8_t> kSta = {0x8D, 0x00, 0x10}, kStz = {0x9C, 0x00, 0x10}, kLda = {0xA9, 0x01};
const std::vector<uint8_t> kDec = {0xDE, 0x00, 0x10};

// STA $10 at $03:F85B with the flags given: the byte stored.
TitleCase dimStore(const std::string& name, void (*prepare)(System&), uint16_t a, uint8_t stored) {
    return {.name = rowName(name),
            .title = 4335,
            .code = {{0x03F85B, {0x85, 0x10}}},
            .before = {.a = a, .pc = 0x03F85B, .p = kM8},
            .prepare = prepare,
            .expect = {.a = uint16_t((a & 0xFF00) | stored), .pc = 0x03F85D},
            .memory = {{0x7E0010, {stored}}}};
}

// LDA $10 at $07:F219 (D = $0100) with the six words at $0155-$0160: the three limits at $0318.
TitleCase limits(const std::string& name, std::vector<uint16_t> words, std::vector<uint16_t> after) {
    std::vector<uint8_t> bytes, stored;
    for (const uint16_t w : words) bytes.insert(bytes.end(), {uint8_t(w), uint8_t(w >> 8)});
    for (const uint16_t w : after) stored.insert(stored.end(), {uint8_t(w), uint8_t(w >> 8)});
    return {.name = rowName(name),
            .title = 4336,
            .code = {{0x07F219, {0xA5, 0x10}}},
            .before = {.a = 0, .d = 0x0100, .pc = 0x07F219, .p = kM8 | test::kFlagZ},
            .workRam = {{0x0155, bytes}},
            .expect = {.pc = 0x07F21B},
            .memory = {{0x7E0318, stored}}};
}

// STA $2132 away from the sites (8-bit A), with the percentage given: the fixed colour after.
TitleCase scaled(const std::string& name, void (*prepare)(System&), uint8_t written, uint16_t fixedColour) {
    return {.name = rowName(name),
            .title = 4335,
            .code = {{0x009000, {0x8D, 0x32, 0x21}}},
            .before = {.a = written, .pc = 0x009000, .p = kM8},
            .prepare = prepare,
            .expect = {.pc = 0x009003},
            .hooks = {{"fixed colour", [](const System& s) -> int64_t { return s.ppu.aCgram[256]; }, fixedColour}}};
}

TEST(Family4335, Cases) {
    using colour::make;
    std::vector<TitleCase> cases = {
        site("reset SEI clears all three", 4335, 0x00801A, {0x78}, hookState<25, 5, 15>, 0, 0, 0),
        site("SEC sets flag 0 and the strength", 4335, 0x05B1D6, {0x38}, hookState<0, 0, 0>, 0, 8, 1),
        site("LDA # sets flag 3 and the strength", 4336, 0x00EFA1, kLda, hookState<0, 0, 0>, 0, 8, 8),
        site("LDA # sets flag 2", 4335, 0x058162, kLda, hookState<0, 0, 0>, 0, 0, 4),
        site("DEC abs,X sets flag 1", 4335, 0x05EAD8, kDec, hookState<0, 0, 0>, 0, 0, 2),
        site("STZ clears flag 0", 4335, 0x00F97B, kStz, hookState<0, 0, 15>, 0, 0, 14),
        site("STZ clears flag 1", 4336, 0x00EC19, kStz, hookState<0, 0, 15>, 0, 0, 13),
        site("CLC clears flag 3", 4335, 0x05C8A9, {0x18}, hookState<0, 0, 15>, 0, 0, 7),
        site("in the mirror bank", 4335, 0x85B1D6, {0x38}, hookState<0, 0, 0>, 0, 8, 1),

        site("flags 3 and 1: 25, kept", 4335, 0x00EBF9, kSta, hookState<0, 0, 10>, 25, 8, 10),
        site("flag 1 alone: 70", 4335, 0x05C867, kSta, hookState<0, 0, 2>, 70, 8, 2),
        site("flag 2 over 60: 50", 4336, 0x00EBF9, kSta, hookState<60, 3, 4>, 50, 8, 4),
        site("a smaller percentage stays", 4335, 0x00EBF9, kSta, hookState<10, 0, 2>, 10, 8, 2),
        site("no flag: nothing armed", 4335, 0x00EBF9, kSta, hookState<0, 3, 0>, 0, 3, 0),

        dimStore("flag 3: $93 stored as $8F", hookState<0, 0, 8>, 0x1293, 0x8F),
        dimStore("flag 3: $13 stored as $0F", hookState<0, 0, 8>, 0x1213, 0x0F),
        dimStore("no flag 3: kept", hookState<0, 0, 7>, 0x1293, 0x93),

        // g = (8 x 144) >> 8 = 4: 2 + 4 + 2 + 2 = 10; 4 + 1 + 2 + 1 = 8; 4 + 4 + 5 + 0 = 13.
        limits("small sums", {10, 16, 2, 8, 2, 8}, {10, 8, 13}),
        // 2 + 0 + 0 + 2 x $7FFF wraps to 0; $7FFF + 2 and 4 + $3FFF clamp to 15.
        limits("a wrapped sum is stored", {0, 0, 0, 8, 0xFFFE, 0}, {0, 15, 15}),
        // w5F $FFFF: ($FFFF x 144 cut to 16 bits) >> 8 = $FF70 >> 8 = $FF.
        limits("all large", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {15, 15, 15}),

        scaled("25%: intensity 8 becomes 2", hookState<25, 0, 0>, 0xE8, make(2, 2, 2)),
        scaled("25%: intensity 3 becomes 1", hookState<25, 0, 0>, 0xE3, make(1, 1, 1)),
        scaled("25%: intensity 1 stays", hookState<25, 0, 0>, 0xE1, make(1, 1, 1)),
        scaled("25%: red only", hookState<25, 0, 0>, 0x28, make(2, 0, 0)),
        scaled("100%: nothing scaled", hookState<100, 0, 0>, 0xE8, make(8, 8, 8)),
        scaled("0: nothing scaled", hookState<0, 0, 0>, 0xE8, make(8, 8, 8)),
        scaled("a negative percentage from a state: nothing", hookState<-25, 0, 0>, 0xE8, make(8, 8, 8)),
    };
    runTitleCases(cases);
}

TEST(Family4335, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4335, 4336}); }

// family4335.s arms 25% with the screen on. A frame runs from one vblank to the next and the frame
// runner counts at its start: the percentage holds for the arming frame and seven more and is gone
// at the start of the eighth after it; the flags stay while the screen is on and are cleared at the
// start of the first frame after the screen was blanked.
TEST(Family4335, FrameRunnerEndsThePercentage) {
    TitleImageMachine machine(readTitleImage(FAMILY4335_BIN), {.title = 4335, .map = TitleMap::Mapping20});
    ASSERT_EQ(machine.status(), 0);
    System& sys = machine.system();
    const TitleHookState& hooks = sys.titleHooks;
    const auto runFrame = [&] { machine.runFramesUntil([] { return false; }, 1); };
    ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0] == 1; }, 60), 0) << "the arming never ended";
    int framesAfter = 0;
    while (hooks.t4335_colourPercent == 25 && framesAfter < 20) {
        EXPECT_EQ(hooks.t4335_strength, 8 - framesAfter);
        EXPECT_EQ(hooks.t4335_flashFlags, 8) << "screen on: the flags stay";
        runFrame();
        ++framesAfter;
    }
    EXPECT_EQ(framesAfter, 8);
    EXPECT_EQ(hooks.t4335_colourPercent, 0);
    EXPECT_EQ(hooks.t4335_strength, 0);

    sys.workRam[2] = 1;
    ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0] == 2; }, 60), 0);
    EXPECT_EQ(hooks.t4335_flashFlags, 8);
    runFrame();
    EXPECT_EQ(hooks.t4335_flashFlags, 0) << "a frame ended with the screen blanked";
}

}  // namespace family4335_tests
}  // namespace KMRD::testing
