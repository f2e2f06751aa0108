// Family 4327: the store held outside lines 17-127, the flash countdown and its arming, the colours
// loaded by X in place of the game's tables and the colour chosen on the direct page; and on a
// cartridge, the fixed colour stored from line 17 on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/cpu/TitleTable.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Family4327.h"
#include "emulator/titles/tests/FamilyCases.h"
#include "emulator/titles/tests/FlatPicture.h"

namespace KMRD::testing {
namespace family4327_tests {

using test::kFlagN;
using test::kFlagZ;
using test::kM8;

constexpr int32_t kSlowRomFetch = 2048;  // the opcode fetch from slow ROM, in the cycle counter's units

template <int16_t Line>
void onLine(System& sys) {
    sys.currentLine = Line;
}

template <int32_t Countdown, int32_t Strength>
void flash(System& sys) {
    sys.titleHooks.t4327_flashCountdown = Countdown;
    sys.titleHooks.t4327_flashStrength = Strength;
}

HookValue countdown(int64_t value) { return KMRD_HOOK_FIELD(t4327_flashCountdown, value); }
HookValue strength(int64_t value) { return KMRD_HOOK_FIELD(t4327_flashStrength, value); }

// STA $1000 (16-bit A $ABCD) at `at` on a line: held (PC back on the opcode, only its fetch charged)
// or stored.
TitleCase lineWait(uint16_t title, uint32_t at, void (*line)(System&), bool held) {
    TitleCase row = {.name = rowName("title " + std::to_string(title) + (held ? ": held" : ": stored")),
                     .title = title,
                     .code = {{at, {0x8D, 0x00, 0x10}}},
                     .before = {.a = 0xABCD, .pc = at},
                     .prepare = line,
                     .expect = {.pc = held ? at : at + 3},
                     .memory = {{0x7E1000, held ? std::vector<uint8_t>{0, 0} : std::vector<uint8_t>{0xCD, 0xAB}}}};
    if (held) row.cycles = kSlowRomFetch;
    return row;
}

// SEI at `at` with the countdown and strength given: the two after.
TitleCase sei(const std::string& name, uint16_t title, uint32_t at, void (*prepare)(System&), int64_t countdownAfter,
              int64_t strengthAfter) {
    return {.name = rowName(name),
            .title = title,
            .code = {{at, {0x78}}},
            .before = {.pc = at, .p = 0},
            .prepare = prepare,
            .expect = {.pc = at + 1, .p = test::kFlagI},
            .hooks = {countdown(countdownAfter), strength(strengthAfter)}};
}

// LDA $1000,X at $13:FBD7 (16-bit A, N and Z set before); $1004 holds $8000.
TitleCase colourByXAbsolute(uint16_t x, uint16_t a, uint8_t p, bool replaced) {
    TitleCase row = {.name = rowName("LDA abs,X, X " + std::to_string(x)),
                     .title = 4327,
                     .code = {{0x13FBD7, {0xBD, 0x00, 0x10}}},
                     .before = {.a = 0x1111, .x = x, .pc = 0x13FBD7, .p = kFlagN | kFlagZ},
                     .workRam = {{0x1000, {0x11, 0x11, 0x22, 0x22, 0x00, 0x80}}},
                     .expect = {.a = a, .pc = 0x13FBDA, .p = p}};
    if (replaced) row.cycles = kSlowRomFetch;
    return row;
}

// LDA $7E1000,X at $27:B20E.
TitleCase colourByXLong(uint16_t x, uint16_t a, uint8_t p) {
    return {.name = rowName("LDA long,X, X " + std::to_string(x)),
            .title = 4388,
            .code = {{0x27B20E, {0xBF, 0x00, 0x10, 0x7E}}},
            .before = {.a = 0x1111, .x = x, .pc = 0x27B20E, .p = 0},
            .workRam = {{0x1000, {0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55}}},
            .expect = {.a = a, .pc = 0x27B212, .p = p}};
}

// STA $1000 (16-bit A $1234) at the colour store, D = $0200, the byte at $0233 given.
TitleCase colourStore(const std::string& name, uint16_t title, uint32_t at, uint8_t gate, uint16_t x, uint16_t stored) {
    return {.name = rowName(name),
            .title = title,
            .code = {{at, {0x8D, 0x00, 0x10}}},
            .before = {.a = 0x1234, .x = x, .d = 0x0200, .pc = at},
            .workRam = {{0x0233, {gate}}},
            .expect = {.a = stored, .pc = at + 3},
            .memory = {{0x7E1000, {uint8_t(stored), uint8_t(stored >> 8)}}}};
}

// The cartridge test registers a stub; every test ends with the built-in families again.
class Family4327 : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

TEST_F(Family4327, Cases) {
    std::vector<TitleCase> cases = {
        lineWait(4327, 0x008AE3, onLine<16>, true),
        lineWait(4327, 0x008AE3, onLine<17>, false),
        lineWait(4327, 0x008AE3, onLine<127>, false),
        lineWait(4327, 0x008AE3, onLine<128>, true),
        lineWait(4327, 0x008AE3, onLine<0>, true),
        lineWait(4328, 0x008AE0, onLine<200>, true),
        lineWait(4328, 0x008AE3, onLine<200>, false),
        lineWait(4388, 0x808AE5, onLine<261>, true),
        {.name = "line 16 repeats until line 17, which stores",
         .title = 4327,
         .code = {{0x008AE3, {0x8D, 0x00, 0x10}}},
         .before = {.a = 0xABCD, .pc = 0x008AE3},
         .prepare = onLine<16>,
         .run = untilLeaves(0x008AE3, 0x008AE3),
         .expect = {.pc = 0x008AE6},
         .line = 17,
         .memory = {{0x7E1000, {0xCD, 0xAB}}}},

        sei("tick: 3 to 2", 4327, 0x0082D8, flash<3, 5>, 2, 5),
        sei("tick: 1 to 0", 4328, 0x0082D5, flash<1, 5>, 0, 5),
        sei("tick: never below 0", 4388, 0x8082D8, flash<0, 5>, 0, 5),
        sei("tick: a negative count becomes 0", 4327, 0x0082D8, flash<-4, 5>, 0, 5),
        sei("tick at another title's address: kept", 4328, 0x0082D8, flash<3, 5>, 3, 5),
        sei("reset SEI clears both", 4327, 0x008000, flash<6, 7>, 0, 0),
        sei("reset SEI clears both, 4388", 4388, 0x008000, flash<-2, 99>, 0, 0),

        {.name = "STY at $28:9AF7 arms 7 and 6",
         .title = 4327,
         .code = {{0x289AF7, {0x8C, 0x00, 0x10}}},
         .before = {.y = 0x00AB, .pc = 0x289AF7, .p = test::kAll8},
         .prepare = flash<0, 0>,
         .expect = {.pc = 0x289AFA},
         .memory = {{0x7E1000, {0xAB}}},
         .hooks = {countdown(6), strength(7)}},

        colourByXAbsolute(0, 0x5607, kFlagN | kFlagZ, true),
        colourByXAbsolute(1, 0x4A09, kFlagN | kFlagZ, true),
        colourByXAbsolute(2, 0x39CE, kFlagN | kFlagZ, true),
        colourByXAbsolute(3, 0x2537, kFlagN | kFlagZ, true),
        colourByXAbsolute(4, 0x8000, kFlagN, false),
        colourByXLong(0, 0x45EB, 0),
        colourByXLong(3, 0x2D39, 0),
        colourByXLong(4, 0x3333, 0),

        colourStore("gate 0, X low 2", 4327, 0x14D0E0, 0, 0x0002, 0x5A17),
        colourStore("gate 0, X $0102", 4328, 0x14D0D0, 0, 0x0102, 0x5A17),
        colourStore("gate 0, X 5", 4388, 0x14D0E3, 0, 0x0005, 0x18D2),
        colourStore("gate 1: kept", 4327, 0x14D0E0, 1, 0x0002, 0x1234),
        colourStore("4327 at 4328's site: kept", 4327, 0x14D0D0, 0, 0x0002, 0x1234),
    };
    runTitleCases(cases);
}

TEST_F(Family4327, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4327, 4328, 4388, 4391, 4392, 4393});
}

// family4327.s stores the fixed colour (8, 8, 8) at a vblank onto a backdrop of (4, 6, 8) that colour
// math adds it to. Held until line 17, the frame it goes into shows the plain backdrop above picture
// line 17 and (12, 14, 16) from there; a stub stores at once, and the whole frame is added.
TEST_F(Family4327, Cartridge) {
    struct Run {
        const char* name;
        bool stub;
        int firstAddedLine;
        uint64_t hash;
    };
    const Run runs[] = {
        {"the title's store: from line 17", false, 17, 0x14e4891b97623125ull},  // looked at: a dark band, 17 lines
        {"a stub: every line", true, 0, 0x4f7428272bdd2325ull},                 // looked at: flat slate grey
    };
    const uint16_t plain = colour::make(4, 6, 8), added = colour::make(12, 14, 16);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        titles::prepareTitle(4327);
        if (run.stub) {
            ASSERT_TRUE(registerTitleVariant(4327, 0x8D, defaultHandler(0x8D)));
        }
        TitleImageMachine machine(readTitleImage(FAMILY4327_BIN), {.title = 4327, .map = TitleMap::Mapping20});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0] == 1; }, 60), 0) << "the store never ended";

        expectPicture(
            sys, [&](int, int y) { return y < run.firstAddedLine ? plain : added; },
            std::string("titles_4327_") + (run.stub ? "stub" : "title"), run.hash);
    }
}

}  // namespace family4327_tests
}  // namespace KMRD::testing
