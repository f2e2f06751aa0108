// Family 4248: the flash countdown and filter level, the fixed colour halved and scaled, colours
// darkened as they are stored, the two effect speeds and the scene timer; and a darkened backdrop on
// a shown frame.

#include <gtest/gtest.h>

#include <string>

#include "emulator/cpu/TitleTable.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Family4248.h"
#include "emulator/titles/tests/FamilyCases.h"
#include "emulator/titles/tests/FlatPicture.h"

namespace KMRD::testing {
namespace family4248_tests {

using test::kFlagN;
using test::kFlagZ;
using test::kM8;

// The colour mode (work RAM $F586) and the darkening index ($EE56).
template <uint8_t Mode, uint8_t Index = 0>
void colourMode(System& sys) {
    // Both values are set before the row's instruction runs. colourMode is a template so each mode
    // and index pair becomes a plain function that fits TitleCase::prepare.
    sys.workRam[0xF586] = Mode;
    sys.workRam[0xEE56] = Index;
}

// STA $1000,x at `at` (X 0, 16-bit A).
TitleCase darken(const std::string& name, uint32_t at, void (*prepare)(System&), uint16_t a, uint16_t after) {
    // Opcode $9D is STA absolute,X. The expected A and the expected bytes at $7E:1000 are both
    // `after`, low byte first. So each row checks that the value the store writes is the one left
    // in A, not the A the row started with.
    return {.name = rowName(name),
            .title = 4248,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x9D, 0x00, 0x10}}},
            .before = {.a = a, .pc = at},
            .prepare = prepare,
            .expect = {.a = after, .pc = at + 3},
            .memory = {{0x7E1000, {uint8_t(after), uint8_t(after >> 8)}}}};
}

// STA $7E:1000 at `at` (16-bit A).
TitleCase scale(const std::string& name, uint32_t at, void (*prepare)(System&), uint16_t a, uint16_t after) {
    // Opcode $8F is STA long. Only the low five bits of A change in the rows below. For example,
    // $12FF becomes $12EC: the low bits go from 31 to 12 and the upper bits $12E0 stay as they
    // were.
    return {.name = rowName(name),
            .title = 4248,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x8F, 0x00, 0x10, 0x7E}}},
            .before = {.a = a, .pc = at},
            .prepare = prepare,
            .expect = {.a = after, .pc = at + 4},
            .memory = {{0x7E1000, {uint8_t(after), uint8_t(after >> 8)}}}};
}

// JMP $9000 at `at` with D = $0100 and the direct-page bytes given (offset, byte).
TitleCase directJump(const char* name, uint32_t at, std::vector<WorkRamBytes> direct, std::vector<BusBytes> after) {
    // The row sets D to $0100, so each direct-page offset the caller gives is moved up by $0100 in
    // work RAM.
    for (WorkRamBytes& bytes : direct) bytes.offset += 0x0100;
    // Expected bytes are read on the bus, so the same shift lands at $7E:0100 plus the offset.
    for (BusBytes& bytes : after) bytes.address += 0x7E0100;
    // JMP absolute keeps the program bank, so the expected PC is `at`'s bank with $9000.
    return {.name = name,
            .title = 4248,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x4C, 0x00, 0x90}}},
            .before = {.d = 0x0100, .pc = at},
            .workRam = std::move(direct),
            .expect = {.pc = (at & 0xFF0000) | 0x9000},
            .memory = std::move(after)};
}

// The script jump at $C0:C67A with the marker byte and the pointer at D + $D6-$D8.
TitleCase scriptJump(const char* name, uint8_t marker, uint32_t pointer, uint8_t rate, uint8_t step) {
    // Before the jump, D + $44 holds $11 and D + $46 holds $22. The marker goes at D + $DE and the
    // 24-bit pointer goes low byte first at D + $D6-$D8. A row where nothing should change expects
    // $11 and $22 back.
    return directJump(name, 0xC0C67A,
                      {{0x44, {0x11}}, {0x46, {0x22}}, {0xDE, {marker}},
                       {0xD6, {uint8_t(pointer), uint8_t(pointer >> 8), uint8_t(pointer >> 16)}}},
                      {{0x44, {step}}, {0x46, {rate}}});
}

// A template, so each combination is a prepare function pointer. The countdown, timer and halve
// flag are written straight into the title's hook state.
template <int32_t Countdown, int16_t Timer = 0, int32_t Halve = 0>
void hookState(System& sys) {
    sys.titleHooks.t4248_flashCountdown = Countdown;
    sys.titleHooks.t4248_sceneTimer = Timer;
    sys.titleHooks.t4248_halveFixedColour = Halve;
    // The filter level always starts at 9, and no row that uses hookState expects 9. A run that
    // never sets the level therefore fails those rows.
    sys.titleHooks.t4248_filterLevel = 9;
}

// Colours 0-127: the reference palette, a colour of ours where it matches anything; `off` changed.
std::vector<CgramColours> scenePalette(int off = -1) {
    // The colours follow the order of titles::family4248ReferencePalette.
    std::vector<uint16_t> colours;
    // A negative reference entry becomes $1234.
    for (const int32_t c : titles::family4248ReferencePalette) colours.push_back(c < 0 ? 0x1234 : uint16_t(c));
    // Flipping bit 5 makes colour `off` differ from the reference by exactly one bit.
    if (off >= 0) colours[size_t(off)] ^= 0x0020;
    // The list is loaded into CGRAM starting at colour 0.
    return {{0, colours}};
}

// JML $00:9000 at $00:CEE0.
TitleCase frameJump(const std::string& name, void (*prepare)(System&), std::vector<CgramColours> cgram,
                    std::vector<HookValue> hooks) {
    // Only the PC and the hook fields are checked after the jump. The CGRAM given, which may be
    // empty, is loaded before the jump runs.
    return {.name = rowName(name),
            .title = 4248,
            .map = TitleMap::Mapping21,
            .code = {{0x00CEE0, {0x5C, 0x00, 0x90, 0x00}}},
            .before = {.pc = 0x00CEE0},
            .cgram = std::move(cgram),
            .prepare = prepare,
            .expect = {.pc = 0x009000},
            .hooks = std::move(hooks)};
}

// Each helper pairs a hook field with the value a row expects after its run.
HookValue countdown(int64_t frames) { return KMRD_HOOK_FIELD(t4248_flashCountdown, frames); }
HookValue level(int64_t value) { return KMRD_HOOK_FIELD(t4248_filterLevel, value); }
HookValue timer(int64_t frames) { return KMRD_HOOK_FIELD(t4248_sceneTimer, frames); }
HookValue halve(int64_t on) { return KMRD_HOOK_FIELD(t4248_halveFixedColour, on); }

HookValue fixedColour(uint16_t colour) {
    // The expected fixed colour is compared with aCgram[256], the entry just past colours 0-255.
    return {"fixed colour", [](const System& s) -> int64_t { return s.ppu.aCgram[256]; }, colour};
}

// JSR or JMP at `at` to $C0:9000, where LDA #$FF and STA $2132 (intensity 31, all three channels)
// follow.
TitleCase fixedColourWrite(const char* name, uint8_t opcode, uint32_t at, uint8_t a, void (*prepare)(System&),
                           int halved, uint16_t colour) {
    // Three instructions run: the JSR or JMP, the LDA #$FF and the STA $2132. A JSR pushes a
    // two-byte return address, so S goes from $01F0 to $01EE, while a JMP leaves S alone. A's high
    // byte is zero on entry, so the 8-bit LDA leaves $00FF and sets N.
    return {.name = name,
            .title = 4248,
            .map = TitleMap::Mapping21,
            .code = {{at, {opcode, 0x00, 0x90}}, {0xC09000, {0xA9, 0xFF, 0x8D, 0x32, 0x21}}},
            .before = {.a = a, .s = 0x01F0, .pc = at, .p = kM8},
            .prepare = prepare,
            .run = instructions(3),
            .expect = {.a = 0x00FF, .s = uint16_t(opcode == 0x20 ? 0x01EE : 0x01F0), .pc = 0xC09005, .p = kM8 | kFlagN},
            .hooks = {halve(halved), fixedColour(colour)}};
}

class Family4248 : public ::testing::Test {
protected:
    // Cartridge swaps the handlers with useTitleHandlers. The built-in families are put back after
    // every test so later tests run against the defaults.
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

TEST_F(Family4248, Cases) {
    // Bit 15 is set on the input. The index 0 row expects the same colour without it, so the store
    // clears bit 15 even when nothing is subtracted.
    const uint16_t green = colour::make(25, 31, 10) | 0x8000;
    // Darkening subtracts one amount from each channel and stops at 0. With index 40 the amount is
    // 20, so (25, 31, 10) becomes (5, 11, 0).
    std::vector<TitleCase> cases = {
        darken("mode 2, index 40: 20 off, a component below it 0", 0xC1CBAA, colourMode<2, 40>, green,
               colour::make(5, 11, 0)),
        darken("mode 4, index 32: 20 off, at $C1:CBBB", 0xC1CBBB, colourMode<4, 32>, green, colour::make(5, 11, 0)),
        darken("index 11: (11 + 9) / 2 = 10 off", 0xC1CBAA, colourMode<2, 11>, green, colour::make(15, 21, 0)),
        darken("index 9: 9 off", 0xC1CBAA, colourMode<2, 9>, green, colour::make(16, 22, 1)),
        darken("index 0: bit 15 cleared only", 0xC1CBAA, colourMode<2, 0>, green, colour::make(25, 31, 10)),
        darken("mode 3: A kept", 0xC1CBAA, colourMode<3, 40>, green, green),
        darken("STA a,x elsewhere: A kept", 0xC1CBAC, colourMode<2, 40>, green, green),

        scale("mode $DC: 31 -> 12", 0xC11295, colourMode<0xDC>, 0x12FF, 0x12EC),
        scale("mode $DC: 1 -> 0", 0xC1129C, colourMode<0xDC>, 0x12E1, 0x12E0),
        scale("mode 3: 31 -> 5", 0xC112A3, colourMode<0x03>, 0x12FF, 0x12E5),
        scale("mode $A9: 31 -> 8", 0xC11295, colourMode<0xA9>, 0x345F, 0x3448),
        scale("mode $BA: 31 -> 7", 0xC11295, colourMode<0xBA>, 0x349F, 0x3487),
        scale("mode $BA: 1 -> 1", 0xC11295, colourMode<0xBA>, 0x3481, 0x3481),
        scale("another mode: A kept", 0xC11295, colourMode<0x02>, 0x12FF, 0x12FF),
        scale("STA al elsewhere: A kept", 0xC11297, colourMode<0xDC>, 0x12FF, 0x12FF),

        scriptJump("pointer $C9:F906: $39 and 3", 0xC5, 0xC9F906, 0x39, 3),
        scriptJump("listed pointer $C8:9457: $50 and 4", 0xC5, 0xC89457, 0x50, 4),
        scriptJump("listed pointer $C9:FE2A: $50 and 4", 0xC5, 0xC9FE2A, 0x50, 4),
        scriptJump("pointer not listed: kept", 0xC5, 0xC9F907, 0x22, 0x11),
        scriptJump("marker $C4: kept", 0xC4, 0xC9F906, 0x22, 0x11),
        directJump("$D7 at D + $4C becomes $CF", 0xC0C69B, {{0x4C, {0xD7}}}, {{0x4C, {0xCF}}}),
        directJump("$D6 at D + $4C kept", 0xC0C69B, {{0x4C, {0xD6}}}, {{0x4C, {0xD6}}}),
        directJump("JMP elsewhere: $D7 kept", 0xC0C69E, {{0x4C, {0xD7}}}, {{0x4C, {0xD7}}}),
    };
    // Both addresses expect the same result: A is replaced by $001A before it is stored, and
    // $7E:0C01 is set to $30.
    for (const uint32_t at : {0xC0A78F, 0xC0A7D8})
        cases.push_back({.name = at == 0xC0A78F ? "STA a at $C0:A78F: $001A stored, $0C01 = $30"
                                                : "STA a at $C0:A7D8: $001A stored, $0C01 = $30",
                         .title = 4248,
                         .map = TitleMap::Mapping21,
                         .code = {{at, {0x8D, 0x00, 0x10}}},
                         .before = {.a = 0x1234, .pc = at},
                         .expect = {.a = 0x001A, .pc = at + 3},
                         .memory = {{0x7E1000, {0x1A, 0x00}}, {0x7E0C01, {0x30}}}});
    // Here A is stored unchanged, so $1234 is written as 34 12. $7E:0C01 stays 0 and only the
    // scene timer is set, to 1188.
    cases.push_back({.name = "STA a at $C1:7410: the scene timer 1188",
                     .title = 4248,
                     .map = TitleMap::Mapping21,
                     .code = {{0xC17410, {0x8D, 0x00, 0x10}}},
                     .before = {.a = 0x1234, .pc = 0xC17410},
                     .expect = {.pc = 0xC17413},
                     .memory = {{0x7E1000, {0x34, 0x12}}, {0x7E0C01, {0x00}}},
                     .hooks = {timer(1188)}});

    // Only the countdown is checked for this STZ. It becomes 600.
    cases.push_back({.name = "STZ d at $C0:A6DB: countdown 600",
                     .title = 4248,
                     .map = TitleMap::Mapping21,
                     .code = {{0xC0A6DB, {0x64, 0x10}}},
                     .before = {.pc = 0xC0A6DB},
                     .expect = {.pc = 0xC0A6DD},
                     .hooks = {countdown(600)}});
    // A 16-bit LDA of $0000 clears A and sets Z. The hook makes the countdown 3.
    cases.push_back({.name = "LDA # at $C0:A6FB: countdown 3",
                     .title = 4248,
                     .map = TitleMap::Mapping21,
                     .code = {{0xC0A6FB, {0xA9, 0x00, 0x00}}},
                     .before = {.a = 0x5555, .pc = 0xC0A6FB},
                     .expect = {.a = 0x0000, .pc = 0xC0A6FE, .p = kFlagZ},
                     .hooks = {countdown(3)}});
    // hookState<700, 50, 1> starts with countdown 700, timer 50, halving on and level 9. The SEI
    // at $00:CEC0 leaves level 4 and clears the other three.
    cases.push_back({.name = "SEI at $00:CEC0: level 4, the rest 0",
                     .title = 4248,
                     .map = TitleMap::Mapping21,
                     .code = {{0x00CEC0, {0x78}}},
                     .before = {.pc = 0x00CEC0},
                     .prepare = hookState<700, 50, 1>,
                     .expect = {.pc = 0x00CEC1, .p = test::kFlagI},
                     .hooks = {level(4), countdown(0), timer(0), halve(0)}});

    // A palette equal to the reference gives level 16. One frame takes each count down by one: the
    // countdown goes from 600 to 599 and the timer from 5 to 4.
    cases.push_back(frameJump("the scene's palette: level 16, counts down", hookState<600, 5>, scenePalette(),
                              {level(16), countdown(599), timer(4)}));
    // A single changed colour, number 100, drops the level to 4. The countdown still goes from 3
    // to 2.
    cases.push_back(frameJump("one colour off: level 4", hookState<3>, scenePalette(100), {level(4), countdown(2)}));
    // This row relies on entry 7 of the reference palette being negative, so that changing colour
    // 7 still counts as a match.
    cases.push_back(frameJump("a colour that matches anything changed: level 16", hookState<3>, scenePalette(7),
                              {level(16), countdown(2)}));
    // The expected countdown is 900, not 899, so the cut to 900 is the value left after the frame.
    cases.push_back(frameJump("a stored 1200 is cut to 900", hookState<1200>, {}, {countdown(900)}));
    // Negative values in both fields come back as 0.
    cases.push_back(frameJump("a stored -7 and timer -3 become 0", hookState<-7, -3>, {}, {countdown(0), timer(0)}));

    // Through the picture unit's $2132 write: 31 halved is 16.
    cases.push_back(fixedColourWrite("JSR at $C0:BADB with A $F7: the write halved", 0x20, 0xC0BADB, 0xF7,
                                     hookState<0>, 1, colour::make(16, 16, 16)));
    // A is the only input that differs from the row above: $F6 instead of $F7, which is its low
    // bit. With $F6, halving stays off and the fixed colour keeps intensity 31.
    cases.push_back(fixedColourWrite("JSR at $C0:BADB with A $F6: as written", 0x20, 0xC0BADB, 0xF6, hookState<0>, 0,
                                     colour::make(31, 31, 31)));
    // The halving flag starts at 1 here, and the JMP at $C0:BADE clears it before the $2132 write,
    // so the colour is unhalved.
    cases.push_back(fixedColourWrite("JMP at $C0:BADE ends the halving", 0x4C, 0xC0BADE, 0xF7, hookState<0, 0, 1>, 0,
                                     colour::make(31, 31, 31)));
    // All the rows above are checked here.
    runTitleCases(cases);
}

// Checks that each variant of title 4248 acts like the default handler at every address other than
// its triggers.
TEST_F(Family4248, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4248}); }

// family4248.s stores (25, 31, 10) through the darkening store and shows it as the backdrop: with
// index 40 the amount is 20, so (5, 11, 0). A stub store shows the colour as the game wrote it.
TEST_F(Family4248, Cartridge) {
    // Each run either keeps the title's handlers or replaces the STA absolute,X one. It gives the
    // colour expected across the whole picture and the hash of that picture.
    struct Run {
        const char* name;
        bool stub;
        uint16_t shown;
        uint64_t hash;
    };
    const Run runs[] = {
        {"the title's store: darkened", false, colour::make(5, 11, 0), 0xbbdbb3bacf0fe325ull},  // looked at: flat dark green
        {"a stub store: as written", true, colour::make(25, 31, 10), 0x9b529f6852a22325ull},  // looked at: flat lime
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        // With opcode $9D given, that opcode's handler is the default one. With nullopt, all of
        // the title's own handlers are used.
        useTitleHandlers(4248, run.stub ? std::optional<uint8_t>(0x9D) : std::nullopt);
        TitleImageMachine machine(readTitleImage(FAMILY4248_BIN), {.title = 4248, .map = TitleMap::Mapping21});
        ASSERT_EQ(machine.status(), 0);
        // The picture is only checked once the cartridge's set-up has finished and a frame has
        // been shown.
        ASSERT_TRUE(showSetUpPicture(machine)) << "the set-up never ended";
        System& sys = machine.system();

        // The whole picture must be the single colour `shown`. It is written to a file under the
        // run's name and its hash must equal run.hash.
        expectFlatPicture(sys, run.shown, std::string("titles_4248_") + (run.stub ? "stub" : "title"), run.hash);
    }
}

}  // namespace family4248_tests
}  // namespace KMRD::testing
