// Family 4242, titles 4242, 4338 and 4339: the shake pattern, the value table, the colour fade and the
// interrupt hold-offs.

#include <gtest/gtest.h>

#include <utility>
#include <string>

#include "emulator/cpu/TitleTable.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4242_tests {

using test::kFlagZ;
using test::kM8;

// Unlike the KMRD_HOOK_FIELD values, this one reads System::interruptHoldOff directly and reports
// it under the name "interruptHoldOff".
HookValue holdOff(int64_t instructions) {
    return {"interruptHoldOff", [](const System& s) -> int64_t { return s.interruptHoldOff; }, instructions};
}

// The index is a template argument because a case's prepare slot takes a plain function pointer,
// which a capturing lambda cannot become. patternIndex<17> is therefore a distinct function that
// stores 17.
template <int32_t Index>
void patternIndex(System& sys) {
    sys.titleHooks.t4242_patternIndex = Index;
}

// The same template trick as patternIndex, here for the shake phase read by the value-table store.
template <int32_t Phase>
void shakePhase(System& sys) {
    sys.titleHooks.t4242_shakePhase = Phase;
}

// BIT #$00 at `at` (8-bit A, A $3477 before) with D = $0100 and the pointer at D+8.
TitleCase shakeStep(const std::string& name, uint32_t at, std::vector<uint8_t> pointer, void (*prepare)(System&),
                    uint8_t lowAfter, int64_t indexAfter) {
    // BIT # with an operand of 0 always sets Z and, in its immediate form, leaves N and V alone,
    // so P ends at kM8 | kFlagZ. The expected A keeps the high byte $34 and takes `lowAfter` as
    // its low byte: the variant itself rewrites A's low byte with the pattern entry. The script
    // pointer is read from D+8 = $0108.
    return {.name = rowName(name),
            .title = 4242,
            .code = {{at, {0x89, 0x00}}},
            .before = {.a = 0x3477, .d = 0x0100, .pc = at, .p = kM8},
            .workRam = {{0x0108, std::move(pointer)}},
            .prepare = prepare,
            .expect = {.a = uint16_t(0x3400 | lowAfter), .pc = at + 2, .p = kM8 | kFlagZ},
            .hooks = {KMRD_HOOK_FIELD(t4242_patternIndex, indexAfter)}};
}

// The script pointer $1E:DB81 as the three bytes low, high, bank.
const std::vector<uint8_t> kScript81 = {0x81, 0xDB, 0x1E};

// PHD at $02:8C95 with the pointer at D+3 (D = $0100), the index at 17 before.
TitleCase shakeRestart(const char* name, std::vector<uint8_t> pointer, int64_t indexAfter) {
    // PHD pushes D high byte first, so $01 lands at $01F0 and $00 at $01EF, and S drops by two.
    // The script pointer is read from D+3 = $0103. Only the script $1E:DB7B resets the index from
    // 17 to 0.
    return {.name = name,
            .title = 4242,
            .code = {{0x028C95, {0x0B}}},
            .before = {.d = 0x0100, .s = 0x01F0, .pc = 0x028C95},
            .workRam = {{0x0103, std::move(pointer)}},
            .prepare = patternIndex<17>,
            .expect = {.s = 0x01EE, .pc = 0x028C96},
            .memory = {{0x0001EF, {0x00, 0x01}}},
            .hooks = {KMRD_HOOK_FIELD(t4242_patternIndex, indexAfter)}};
}

// STA $1000 at `at` (data bank 0, A $34C5) after the phase was set.
TitleCase valueStore(const std::string& name, uint32_t at, uint8_t p, void (*prepare)(System&),
                     std::vector<uint8_t> stored) {
    // The expected A carries the stored low byte over the kept high byte $34, because the variant
    // replaces A before the store. With 16-bit A the two stored bytes {$E0, $34} are A itself,
    // $34E0.
    const uint16_t a = uint16_t(0x3400 | stored[0]);
    // Both target bytes start at $5A, so an 8-bit store shows its second byte left at $5A.
    return {.name = rowName(name),
            .title = 4242,
            .code = {{at, {0x8D, 0x00, 0x10}}},
            .before = {.a = 0x34C5, .pc = at, .p = p},
            .workRam = {{0x1000, {0x5A, 0x5A}}},
            .prepare = prepare,
            .expect = {.a = a, .pc = at + 3},
            .memory = {{0x001000, std::move(stored)}}};
}

// The fade armed with base colours $7FFF (Y = 245) and $5294 (Y = 246).
void fadeArmed(System& sys) {
    // Arms the fade with two different base colours, so the fadeBase cases can tell which base a
    // JSR replaced.
    sys.titleHooks.t4242_fadeArmed = 1;
    sys.titleHooks.t4242_fadeBase5 = 0x7FFF;
    sys.titleHooks.t4242_fadeBaseOther = 0x5294;
}

// Keeps the bases of fadeArmed and clears only the armed flag, so a not-armed case differs from an
// armed one in that flag alone.
void fadeNotArmed(System& sys) {
    fadeArmed(sys);
    sys.titleHooks.t4242_fadeArmed = 0;
}

// STA ($10) at $01:EE0D (16-bit A $1234), the pointer $1000 at $0010.
TitleCase fadeStore(const char* name, uint32_t at, uint16_t y, void (*prepare)(System&), uint16_t stored) {
    // STA ($10) goes through the pointer $1000 stored at $0010, and Y selects the fade weight. The
    // expected A equals the stored word, because the variant puts the faded colour into A before
    // the store. For example, the target (8, 3, 3) packs as 8 | 3<<5 | 3<<10 = $0C68.
    return {.name = name,
            .title = 4242,
            .code = {{at, {0x92, 0x10}}},
            .before = {.a = 0x1234, .y = y, .pc = at},
            .workRam = {{0x0010, {0x00, 0x10}}},
            .prepare = prepare,
            .expect = {.a = stored, .pc = at + 2},
            .memory = {{0x001000, {uint8_t(stored), uint8_t(stored >> 8)}}}};
}

// PHB at $01:EDB4 with X and 16-bit A.
TitleCase fadeArm(const char* name, uint32_t at, uint16_t x, uint16_t a, int64_t armed) {
    // PHB pushes the data bank $12 to $01F0, and S drops to $01EF. Each case starts disarmed, so
    // an armed result of 1 comes only from this PHB seeing X $BAC0 with A $001F.
    return {.name = name,
            .title = 4242,
            .code = {{at, {0x8B}}},
            .before = {.a = a, .x = x, .s = 0x01F0, .dbr = 0x12, .pc = at},
            .prepare = fadeNotArmed,
            .expect = {.s = 0x01EF, .pc = at + 1},
            .memory = {{0x0001F0, {0x12}}},
            .hooks = {KMRD_HOOK_FIELD(t4242_fadeArmed, armed)}};
}

// JSR $9000 at $01:EE0A with Y and 16-bit A $0ABC, armed or not.
TitleCase fadeBase(const char* name, uint16_t y, void (*prepare)(System&), int64_t base5, int64_t baseOther) {
    // JSR $9000 pushes a two-byte return address, so S goes from $01F0 to $01EE and PC becomes
    // $01:9000. When armed, Y 245 takes A $0ABC as the first base and Y 246 takes it as the other
    // base. Any other Y, or a disarmed fade, keeps both bases.
    return {.name = name,
            .title = 4242,
            .code = {{0x01EE0A, {0x20, 0x00, 0x90}}},
            .before = {.a = 0x0ABC, .y = y, .s = 0x01F0, .pc = 0x01EE0A},
            .prepare = prepare,
            .expect = {.s = 0x01EE, .pc = 0x019000},
            .hooks = {KMRD_HOOK_FIELD(t4242_fadeBase5, base5), KMRD_HOOK_FIELD(t4242_fadeBaseOther, baseOther)}};
}

// MVN with 16-bit registers, one byte from $7E:0100 + ... at $00:9000.
TitleCase blockMove(const char* name, uint16_t y, uint8_t destination, int64_t holdOffAfter) {
    // With A = 0, MVN moves one byte, after which A wraps to $FFFF, X and Y each step by one, and
    // the data bank becomes the destination bank. The cases place the destination Y at $1C1F and
    // $1A00 (hold-off 2) and at $1C20 and $19FF (none). Bank $7F gives none even at Y $1C1F.
    return {.name = name,
            .title = 4242,
            .code = {{0x009000, {0x54, destination, 0x7E}}},
            .before = {.a = 0x0000, .x = 0x0100, .y = y, .pc = 0x009000},
            .expect = {.a = 0xFFFF, .x = 0x0101, .y = uint16_t(y + 1), .dbr = destination, .pc = 0x009003},
            .hooks = {holdOff(holdOffAfter)}};
}

// STA $1000,X for title 4338 or 4339.
TitleCase indexedStore(const char* name, uint16_t title, uint32_t at, int64_t holdOffAfter) {
    // With X = 2, the 8-bit store writes $42 to $1002; the hold-off field shows whether the site
    // was recognised.
    return {.name = name,
            .title = title,
            .code = {{at, {0x9D, 0x00, 0x10}}},
            .before = {.a = 0x0042, .x = 0x0002, .pc = at, .p = kM8},
            .expect = {.pc = at + 3},
            .memory = {{0x001002, {0x42}}},
            .hooks = {holdOff(holdOffAfter)}};
}

// The cartridge test registers a stub variant. Restoring the built-in families after each test
// keeps that stub out of later tests.
class Family4242 : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

// The shake pattern has 43 entries, indices 0 to 42. Index 43 wraps to entry 0, and an
// out-of-range restored index such as -1 or 1000 also reads as entry 0. The index advances by one
// after each read, except for unmatched scripts and addresses, which leave both A and the index as
// they were.
TEST_F(Family4242, Cases) {
    std::vector<TitleCase> cases = {
        shakeStep("index 0: entry 0 ($FF)", 0x0294A2, kScript81, patternIndex<0>, 0xFF, 1),
        shakeStep("index 9: entry 9 ($00)", 0x0294A2, kScript81, patternIndex<9>, 0x00, 10),
        shakeStep("index 10: entry 10 ($01)", 0x0294A2, kScript81, patternIndex<10>, 0x01, 11),
        shakeStep("index 42: the last entry ($00)", 0x0294A2, kScript81, patternIndex<42>, 0x00, 43),
        shakeStep("index 43: back to entry 0", 0x0294A2, kScript81, patternIndex<43>, 0xFF, 1),
        shakeStep("a restored index of -1 reads as 0", 0x0294A2, kScript81, patternIndex<-1>, 0xFF, 1),
        shakeStep("a restored index of 1000 reads as 0", 0x0294A2, kScript81, patternIndex<1000>, 0xFF, 1),
        shakeStep("script $1E:DB88", 0x0294A2, {0x88, 0xDB, 0x1E}, patternIndex<19>, 0xFF, 20),
        shakeStep("script $1E:DB8F", 0x0294A2, {0x8F, 0xDB, 0x1E}, patternIndex<29>, 0x01, 30),
        shakeStep("script $1E:DB92", 0x0294A2, {0x92, 0xDB, 0x1E}, patternIndex<28>, 0x00, 29),
        shakeStep("another script leaves A", 0x0294A2, {0x82, 0xDB, 0x1E}, patternIndex<5>, 0x77, 5),
        shakeStep("the script in another bank leaves A", 0x0294A2, {0x81, 0xDB, 0x9E}, patternIndex<5>, 0x77, 5),
        shakeStep("BIT # in the mirror bank $82 (23-bit form)", 0x8294A2, kScript81, patternIndex<0>, 0xFF, 1),
        shakeStep("BIT # elsewhere", 0x0294A4, kScript81, patternIndex<0>, 0x77, 0),
        shakeRestart("PHD with script $1E:DB7B restarts the pattern", {0x7B, 0xDB, 0x1E}, 0),
        shakeRestart("PHD with another script keeps it", {0x7C, 0xDB, 0x1E}, 17),

        {.name = "PHA at $01:B96F keeps A's low byte as the phase",
         .title = 4242,
         .code = {{0x01B96F, {0x48}}},
         .before = {.a = 0x12C8, .s = 0x01F0, .pc = 0x01B96F, .p = kM8},
         .expect = {.s = 0x01EF, .pc = 0x01B970},
         .memory = {{0x0001F0, {0xC8}}},
         .hooks = {KMRD_HOOK_FIELD(t4242_shakePhase, 0xC8)}},
        valueStore("STA at $01:B96A stores $E0", 0x01B96A, kM8, nullptr, {0xE0, 0x5A}),
        valueStore("STA at $01:B96A, 16-bit A: $34E0", 0x01B96A, 0, nullptr, {0xE0, 0x34}),
        valueStore("phase 0: $F0", 0x01B97E, kM8, shakePhase<0>, {0xF0, 0x5A}),
        valueStore("phase 15: $EF", 0x01B97E, kM8, shakePhase<15>, {0xEF, 0x5A}),
        valueStore("phase 56: $F1", 0x01B97E, kM8, shakePhase<56>, {0xF1, 0x5A}),
        valueStore("phase 57: $F0", 0x01B97E, kM8, shakePhase<57>, {0xF0, 0x5A}),
        valueStore("phase 63: $E4", 0x01B97E, kM8, shakePhase<63>, {0xE4, 0x5A}),
        valueStore("phase 200: $E2", 0x01B97E, kM8, shakePhase<200>, {0xE2, 0x5A}),
        valueStore("phase 37 (the third cycle's step 5), 16-bit A", 0x01B97E, 0, shakePhase<37>, {0xF2, 0x34}),
        valueStore("STA elsewhere stores A", 0x01B97C, kM8, shakePhase<0>, {0xC5, 0x5A}),

        fadeArm("PHB with X $BAC0 and A $001F arms the fade", 0x01EDB4, 0xBAC0, 0x001F, 1),
        fadeArm("another X disarms it", 0x01EDB4, 0xBAC1, 0x001F, 0),
        fadeArm("another A disarms it", 0x01EDB4, 0xBAC0, 0x011F, 0),
        fadeBase("JSR, Y 245: the first base", 245, fadeArmed, 0x0ABC, 0x5294),
        fadeBase("JSR, Y 246: the other base", 246, fadeArmed, 0x7FFF, 0x0ABC),
        fadeBase("JSR, Y 247: neither", 247, fadeArmed, 0x7FFF, 0x5294),
        fadeBase("JSR, not armed: neither", 245, fadeNotArmed, 0x7FFF, 0x5294),
        // Weight 16/16: the target (8, 3, 3) whatever the base.
        fadeStore("Y $0005: the target colour", 0x01EE0D, 0x0005, fadeArmed, 0x0C68),
        // Weight 1/32 toward black from $5294 (20 each): 20 - 0.625 + 0.49999 = 19.87, so 19 each.
        fadeStore("Y $00F6: a 1/32 step toward black", 0x01EE0D, 0x00F6, fadeArmed, 0x4E73),
        // Weight 15/32 from the same: 20 - 9.375 + 0.49999 = 11.12, so 11 each.
        fadeStore("Y $0016: a 15/32 step toward black", 0x01EE0D, 0x0016, fadeArmed, 0x2D6B),
        // Weight 8/16 from (31, 31, 31) to (8, 3, 3): 19.5 + 0.49999 = 19.99 -> 19; 17.49999 -> 17.
        fadeStore("Y $0085: halfway to the target", 0x01EE0D, 0x0085, fadeArmed, 0x4633),
        fadeStore("not armed: A as given", 0x01EE0D, 0x0005, fadeNotArmed, 0x1234),
        fadeStore("STA (d) elsewhere: A as given", 0x01EE0F, 0x0005, fadeArmed, 0x1234),

        blockMove("MVN, Y $1C1F, bank $7E: hold-off 2", 0x1C1F, 0x7E, 2),
        blockMove("MVN, Y $1A00, bank $00: hold-off 2", 0x1A00, 0x00, 2),
        blockMove("MVN, Y $1C20: none", 0x1C20, 0x7E, 0),
        blockMove("MVN, Y $19FF: none", 0x19FF, 0x7E, 0),
        blockMove("MVN into bank $7F: none", 0x1C1F, 0x7F, 0),

        indexedStore("4338: STA a,x at $00:846D, hold-off 3", 4338, 0x00846D, 3),
        indexedStore("4339: at $80:846D (23-bit form)", 4339, 0x80846D, 3),
        indexedStore("4338: elsewhere, none", 4338, 0x00846F, 0),
    };
    // Runs every case in the vector, each on its own machine state.
    runTitleCases(cases);
}

// Covers the variants of all three titles sharing this family.
TEST_F(Family4242, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4242, 4338, 4339});
}

// family4242.s passes the BIT # 44 times with A = $77 and keeps A after each pass.
TEST_F(Family4242, CartridgeShake) {
    // Runs of (count, value): 9 up, 1 still, 9 down, 9 up, 1 still, 9 down, 4 up, 1 still.
    const std::pair<size_t, uint8_t> runsOfPattern[] = {{9, 0xFF}, {1, 0x00}, {9, 0x01}, {9, 0xFF},
                                                        {1, 0x00}, {9, 0x01}, {4, 0xFF}, {1, 0x00}};
    // Expands the (count, value) runs into the 43 entries the title's BIT # is expected to
    // produce, in order.
    std::vector<uint8_t> pattern;
    for (const auto& [count, value] : runsOfPattern) pattern.insert(pattern.end(), count, value);
    // Guards the run table: its counts must add up to the 43 entries that the shakeStep cases
    // index.
    ASSERT_EQ(pattern.size(), 43u);
    std::vector<uint8_t> withRestart = pattern;
    // The 44th pass finds the index past the last entry and wraps, so it yields entry 0's $FF
    // again.
    withRestart.push_back(0xFF);  // the 44th pass starts again at entry 0

    // Each run is either the title's own handler or a stub, together with the 44 bytes it should
    // leave in work RAM.
    const struct {
        const char* name;
        bool stub;
        std::vector<uint8_t> stored;
    } runs[] = {
        {"the title's BIT #: the pattern, then entry 0", false, withRestart},
        {"a stub BIT #: A as loaded", true, std::vector<uint8_t>(44, 0x77)},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        // Prepares the title first so that its families are registered; the stub registered after
        // this then replaces the variant for opcode $89.
        titles::prepareTitle(4242);
        if (run.stub) {
            // Puts the default BIT # handler in place of the title's, so the program sees BIT #
            // behave as on the console and A stays $77.
            ASSERT_TRUE(registerTitleVariant(4242, 0x89, defaultHandler(0x89)));
        }
        TitleImageMachine machine(readTitleImage(FAMILY4242_BIN), {.title = 4242});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        // Runs at most 60 frames until the program writes 1 to work RAM $0300. A negative count
        // means that flag never appeared.
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0x0300] == 1; }, 60), 0) << "the passes never ended";
        // The program stores A at $0200 onwards after each of its 44 passes, so these 44 bytes
        // record every pass in order.
        EXPECT_EQ(std::vector<uint8_t>(sys.workRam + 0x0200, sys.workRam + 0x0200 + 44), run.stored);
    }
}

}  // namespace family4242_tests
}  // namespace KMRD::testing
