// Family 4242, titles 4245-4247: the brightness percent on a recognised palette, the grey palette, the
// colours replaced in work RAM and the store's hold-off; and the percent's effect on a shown frame.

#include <gtest/gtest.h>

#include <string>

#include "emulator/cpu/TitleTable.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Family4242.h"
#include "emulator/titles/tests/FamilyCases.h"
#include "emulator/titles/tests/FlatPicture.h"

namespace KMRD::testing {
namespace family4245_tests {

using test::kM8;
using Colours = std::vector<uint16_t>;

// Expects the brightness percent to have the given value once the case has run.
HookValue percent(int64_t value) { return KMRD_HOOK_FIELD(t4242_brightnessPercent, value); }

// Starting every case at 60 makes "unchanged" (60) distinguishable from a reset to 0 and from each
// set value.
void percentWas60(System& sys) { sys.titleHooks.t4242_brightnessPercent = 60; }

// Colours 17-31 and 33-47 of set `set`, with `change` applied to one colour (index into CGRAM).
std::vector<CgramColours> colourSet(int set, int changed = -1, uint16_t to = 0) {
    // The set's 30 colours fill CGRAM 17-31 and 33-47 and skip 32. This is why the case that
    // changes colour 32 is still expected to match.
    const auto& colours = titles::family4242ColourSets[size_t(set)];
    std::vector<CgramColours> cgram = {{17, Colours(colours.begin(), colours.begin() + 15)},
                                       {33, Colours(colours.begin() + 15, colours.end())}};
    // The change is appended after the set, so when the entries are written in order it overwrites
    // that colour. Changing 17, 31, 33 or 47 is each expected to break the match.
    if (changed >= 0) cgram.push_back({uint8_t(changed), {to}});
    return cgram;
}

// An instruction of `code` at `at` (16-bit registers, A and X given), the percent 60 before.
TitleCase brightness(const std::string& name, uint16_t title, uint32_t at, std::vector<uint8_t> code, uint16_t a,
                     uint16_t x, std::vector<CgramColours> cgram, int64_t after, RegistersAfter expect) {
    // Unless the case gives its own PC, as the RTL and JSR cases do, the expected PC is the byte
    // after the instruction.
    expect.pc = expect.pc.value_or(at + uint32_t(code.size()));
    // The stack bytes FF 8F 00 at $01F1 make RTL pull $00:8FFF and continue at $00:9000, with S
    // going from $01F0 to $01F3. JSR pushes two bytes instead, so S ends at $01EE.
    return {.name = rowName(name),
            .title = title,
            .code = {{at, std::move(code)}},
            .before = {.a = a, .x = x, .s = 0x01F0, .pc = at},
            .workRam = {{0x01F1, {0xFF, 0x8F, 0x00}}},
            .cgram = std::move(cgram),
            .prepare = percentWas60,
            .expect = expect,
            .hooks = {percent(after)}};
}

// These are immediate loads of $0000 with 16-bit registers, which is why each case expects the Z
// flag.
const std::vector<uint8_t> kLoad0 = {0xA9, 0x00, 0x00};
const std::vector<uint8_t> kLoadX0 = {0xA2, 0x00, 0x00};

// The percent becomes 35 only at $01:EE0E (or its bank-$81 mirror), with A $00BF and the colours
// matching either set.
TitleCase lda35(const std::string& name, uint32_t at, uint16_t a, std::vector<CgramColours> cgram, int64_t after) {
    return brightness(name, 4245, at, kLoad0, a, 0, std::move(cgram), after, {.a = 0x0000, .p = test::kFlagZ});
}

// X chooses the percent: $00BC or $00DC give 50, $0218 gives 25 and $01F0 gives 30. $01F1 leaves
// 60. Each title has its own address, so 4246 at 4245's $02:EB3D changes nothing.
TitleCase ldxByX(const std::string& name, uint16_t title, uint32_t at, uint16_t x, int64_t after) {
    return brightness(name, title, at, kLoadX0, 0, x, colourSet(0), after, {.x = 0x0000, .p = test::kFlagZ});
}

// The grey palette: colour 0 of $0CDB (0, 15, 31), colour 1 (31, 0, 0) with bit 15, the rest 0; a
// sentinel byte either side of the target $0BDB-$0CDA.
std::vector<uint8_t> greyTarget(int f) {
    // Each channel is pulled toward 15 with truncating integer division. With f = 6, 31 gives 6 x
    // 16 / 15 = 6.4, truncated to 6, plus 15 = 21; 0 gives 6 x -15 / 15 + 15 = 9.
    const auto grey = [f](int c) { return f * (c - 15) / 15 + 15; };
    // The sentinel $5A at $0BDA must survive, showing nothing is written below the target.
    std::vector<uint8_t> bytes = {0x5A};
    for (int i = 0; i < 128; ++i) {
        // The source words are $7DE0 (0, 15, 31) for colour 0 and $801F for colour 1. Every other
        // colour is zero, so the loop needs to handle only these two indices.
        const int red = i == 1 ? 31 : 0, green = i == 0 ? 15 : 0, blue = i == 0 ? 31 : 0;
        const uint16_t c = colour::make(grey(red), grey(green), grey(blue));
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
    }
    // The target ends at $0CDA, so $0CDB, the source's first byte, must keep its $E0.
    bytes.push_back(0xE0);  // the source's first byte, unchanged
    return bytes;
}

// This is the same span when nothing is written: 257 sentinel bytes from $0BDA to $0CDA, followed
// by the source's $E0.
std::vector<uint8_t> untouchedTarget() {
    std::vector<uint8_t> bytes(257, 0x5A);
    bytes.push_back(0xE0);
    return bytes;
}
// These are 22 raw bytes placed inside the 256-byte source (at $0CFD and $0D7F). Since they change
// those colours, the scene case checks only the target's first three bytes.
const std::vector<uint8_t> kSceneA = {0xD0, 0x21, 0x8E, 0x19, 0x2B, 0x11, 0xE9, 0x08, 0xC6, 0x00, 0x84, 0x00, 0x21, 0x00};
const std::vector<uint8_t> kSceneB = {0xDD, 0x73, 0xBD, 0x73, 0x9C, 0x6B, 0xBC, 0x6F};

TitleCase greyFade(const std::string& name, uint16_t title, uint32_t at, uint16_t x, uint8_t dbr, bool scene,
                   std::vector<uint8_t> target) {
    // The 258 sentinel bytes reach $0CDB, but the source entry listed next overwrites that byte.
    // The source is 4 + 252 = 256 bytes, 128 colours, from $0CDB to $0DDA.
    std::vector<WorkRamBytes> ram = {{0x0BDA, std::vector<uint8_t>(258, 0x5A)},
                                     {0x0CDB, {0xE0, 0x7D, 0x1F, 0x80}},
                                     {0x0CDF, std::vector<uint8_t>(252, 0)}};
    if (scene) ram.insert(ram.end(), {{0x0CFD, kSceneA}, {0x0D7F, kSceneB}});
    if (scene) target.resize(3);  // colour 0 alone: the scene's bytes are colours of the palette too
    // The target is checked at $00:0BDA, the low mirror of work RAM. The alternative site works
    // only with X $8A00 and DBR $14, and a change in either one is expected to write nothing.
    return {.name = rowName(name),
            .title = title,
            .code = {{at, {0xA9, 0x00}}},
            .before = {.x = x, .dbr = dbr, .pc = at, .p = kM8},
            .workRam = std::move(ram),
            .expect = {.pc = at + 2, .p = kM8 | test::kFlagZ},
            .memory = {{0x000BDA, std::move(target)}}};
}

// Provides a plain function per value for the prepare slot, as the A value saved by PHA.
template <uint8_t SavedA>
void savedA(System& sys) {
    sys.titleHooks.t4242_savedA = SavedA;
}

// PLA at `at` (8-bit A) pulling $44, the state word at $34C7, $F433-$F435 at 1 before.
TitleCase pullA(const char* name, uint16_t title, uint32_t at, void (*prepare)(System&), uint16_t state,
                uint8_t after) {
    // After the PLA, the three bytes at $7E:F433 are expected to be 10 when the saved A is $00 or
    // $DF and the state word is $1F40. A saved A of $E0, or state $1F41, leaves the 1s unchanged.
    return {.name = name,
            .title = title,
            .code = {{at, {0x68}}},
            .before = {.s = 0x01F0, .pc = at, .p = kM8},
            .workRam = {{0x01F1, {0x44}}, {0x34C7, {uint8_t(state), uint8_t(state >> 8)}}, {0xF433, {1, 1, 1}}},
            .prepare = prepare,
            .expect = {.a = 0x0044, .s = 0x01F1, .pc = at + 1},
            .memory = {{0x7EF433, {after, after, after}}}};
}

// RTS at `at` to $xx:9000, D = $0200 with the word at D + $2A and the state word.
TitleCase copyPalette(const char* name, uint16_t title, uint32_t at, uint16_t direct, uint16_t state, bool copies) {
    // When nothing is copied, the targets keep their 16 $5A bytes. The single $5A at $EE2F and at
    // $EE50 checks that no byte outside the two copies is written.
    std::vector<uint8_t> palette(titles::family4242Palette.begin(), titles::family4242Palette.end());
    const std::vector<uint8_t> after = copies ? palette : std::vector<uint8_t>(16, 0x5A);
    // With D = $0200 the word is read at $022A; $0280 there, together with state $1F40, triggers
    // the copy. RTS pulls $8FFF and continues at $9000 in the RTS's own bank.
    return {.name = name,
            .title = title,
            .code = {{at, {0x60}}},
            .before = {.d = 0x0200, .s = 0x01F0, .pc = at},
            .workRam = {{0x01F1, {0xFF, 0x8F}},
                        {0x022A, {uint8_t(direct), uint8_t(direct >> 8)}},
                        {0x34C7, {uint8_t(state), uint8_t(state >> 8)}},
                        {0xEE2F, std::vector<uint8_t>(34, 0x5A)}},
            .expect = {.s = 0x01F2, .pc = (at & 0xFF0000) | 0x9000},
            .memory = {{0x7EEE30, after}, {0x7EEE40, after}, {0x7EEE2F, {0x5A}}, {0x7EEE50, {0x5A}}}};
}

// Reads the system's interrupt hold-off count directly rather than a title hook field.
HookValue holdOff(int64_t instructions) {
    return {"interruptHoldOff", [](const System& s) -> int64_t { return s.interruptHoldOff; }, instructions};
}

// STA `address` with the data bank (8-bit A).
TitleCase holdOffStore(const char* name, uint16_t title, uint8_t dbr, uint16_t address, int64_t after) {
    // The written address is the data bank plus the operand. Only $7E:F0CB, $F0CD and $F0CE are
    // expected to set a hold-off of 12, while $F0CA, $F0CF and bank $7F leave it at 0.
    return {.name = name,
            .title = title,
            .code = {{0x009000, {0x8D, uint8_t(address), uint8_t(address >> 8)}}},
            .before = {.a = 0x0011, .dbr = dbr, .pc = 0x009000, .p = kM8},
            .expect = {.pc = 0x009003},
            .memory = {{uint32_t(dbr) << 16 | address, {0x11}}},
            .hooks = {holdOff(after)}};
}

// Resets the title families after each test, so the handlers the Cartridge test installs do not
// carry over into later tests.
class Family4245 : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

TEST_F(Family4245, Cases) {
    // All the Family4242 sites for titles 4245-4247 are run as one list of cases.
    std::vector<TitleCase> cases = {
        lda35("A $00BF at $01:EE0E: 35", 0x01EE0E, 0x00BF, colourSet(0), 35),
        lda35("the second colour set: 35", 0x01EE0E, 0x00BF, colourSet(1), 35),
        lda35("in the mirror bank $81 (23-bit form)", 0x81EE0E, 0x00BF, colourSet(0), 35),
        lda35("A $01BF: unchanged", 0x01EE0E, 0x01BF, colourSet(0), 60),
        lda35("colour 32 changed: still 35", 0x01EE0E, 0x00BF, colourSet(0, 32, 0x1234), 35),
        lda35("colour 17 changed: unchanged", 0x01EE0E, 0x00BF, colourSet(0, 17, 0x7FFE), 60),
        lda35("colour 31 changed: unchanged", 0x01EE0E, 0x00BF, colourSet(0, 31, 0x0001), 60),
        lda35("colour 33 changed: unchanged", 0x01EE0E, 0x00BF, colourSet(1, 33, 0x0000), 60),
        lda35("colour 47 changed: unchanged", 0x01EE0E, 0x00BF, colourSet(1, 47, 0x0400), 60),
        lda35("elsewhere: unchanged", 0x01EE10, 0x00BF, colourSet(0), 60),
        ldxByX("4245, X $00BC: 50", 4245, 0x02EB3D, 0x00BC, 50),
        ldxByX("4245, X $00DC: 50", 4245, 0x02EB3D, 0x00DC, 50),
        ldxByX("4245, X $0218: 25", 4245, 0x02EB3D, 0x0218, 25),
        ldxByX("4245, X $01F0: 30", 4245, 0x02EB3D, 0x01F0, 30),
        ldxByX("4245, X $01F1: unchanged", 4245, 0x02EB3D, 0x01F1, 60),
        ldxByX("4246 at $02:EB40, X $00BC: 50", 4246, 0x02EB40, 0x00BC, 50),
        ldxByX("4246 at 4245's $02:EB3D: unchanged", 4246, 0x02EB3D, 0x00BC, 60),
        ldxByX("4247 at $02:EB3D, X $0218: 25", 4247, 0x02EB3D, 0x0218, 25),
        brightness("STZ at $03:F591: 25", 4245, 0x03F591, {0x9C, 0x00, 0x10}, 0, 0, colourSet(0), 25, {}),
        brightness("STZ at $03:F591 without the colours: unchanged", 4245, 0x03F591, {0x9C, 0x00, 0x10}, 0, 0, {}, 60,
                   {}),
        brightness("ASL A at $01:EE11: 0", 4245, 0x01EE11, {0x0A}, 0x0001, 0, colourSet(0), 0, {.a = 0x0002}),
        brightness("RTL at 4245's $02:EB4E: 0", 4245, 0x02EB4E, {0x6B}, 0, 0, colourSet(1), 0,
                   {.s = 0x01F3, .pc = 0x009000}),
        brightness("RTL at 4246's $02:EB51: 0", 4246, 0x02EB51, {0x6B}, 0, 0, colourSet(1), 0,
                   {.s = 0x01F3, .pc = 0x009000}),
        brightness("JSR at $03:F5B5: 0", 4247, 0x03F5B5, {0x20, 0x00, 0x90}, 0, 0, colourSet(0), 0,
                   {.s = 0x01EE, .pc = 0x039000}),
        brightness("JSR at $03:F602: 0", 4245, 0x03F602, {0x20, 0x00, 0x90}, 0, 0, colourSet(0), 0,
                   {.s = 0x01EE, .pc = 0x039000}),
        brightness("SEI at $00:8000: 0, whatever the colours", 4245, 0x008000, {0x78}, 0, 0, {}, 0, {.p = test::kFlagI}),
        brightness("SEI elsewhere: unchanged", 4245, 0x008001, {0x78}, 0, 0, {}, 60, {.p = test::kFlagI}),

        // Grey fade, f = 6: 0 -> 9, 15 -> 15, 31 -> 21; f = 13: 0 -> 2, 15 -> 15, 31 -> 28.
        greyFade("4245 at $15:C6F4: f = 6", 4245, 0x15C6F4, 0, 0, false, greyTarget(6)),
        greyFade("the scene's 22 bytes: f = 13", 4245, 0x15C6F4, 0, 0, true, greyTarget(13)),
        greyFade("the alternative site with X $8A00, DBR $14", 4245, 0x008FA7, 0x8A00, 0x14, false, greyTarget(6)),
        greyFade("the alternative site with X $8A01: nothing", 4245, 0x008FA7, 0x8A01, 0x14, false, untouchedTarget()),
        greyFade("the alternative site with DBR $15: nothing", 4245, 0x008FA7, 0x8A00, 0x15, false, untouchedTarget()),
        greyFade("4246 at $15:C6EE", 4246, 0x15C6EE, 0, 0, false, greyTarget(6)),
        greyFade("4246's alternative site $00:91C7", 4246, 0x0091C7, 0x8A00, 0x14, false, greyTarget(6)),
        greyFade("4246 at 4245's $15:C6F4: nothing", 4246, 0x15C6F4, 0, 0, false, untouchedTarget()),

        {.name = "PHA at $02:F678 keeps A's low byte",
         .title = 4245,
         .code = {{0x02F678, {0x48}}},
         .before = {.a = 0x12C5, .s = 0x01F0, .pc = 0x02F678, .p = kM8},
         .expect = {.s = 0x01EF, .pc = 0x02F679},
         .memory = {{0x0001F0, {0xC5}}},
         .hooks = {KMRD_HOOK_FIELD(t4242_savedA, 0xC5)}},
        pullA("PLA at $02:F68A, saved A $DF, state $1F40: 10s", 4245, 0x02F68A, savedA<0xDF>, 0x1F40, 10),
        pullA("saved A $E0: untouched", 4245, 0x02F68A, savedA<0xE0>, 0x1F40, 1),
        pullA("state $1F41: untouched", 4245, 0x02F68A, savedA<0x00>, 0x1F41, 1),
        pullA("4246 at $02:F68D", 4246, 0x02F68D, savedA<0x00>, 0x1F40, 10),
        pullA("PLA elsewhere: untouched", 4245, 0x02F68B, savedA<0x00>, 0x1F40, 1),
        copyPalette("RTS at $02:F57A with both words: the palette twice", 4245, 0x02F57A, 0x0280, 0x1F40, true),
        copyPalette("the word at D + $2A differs: untouched", 4245, 0x02F57A, 0x0281, 0x1F40, false),
        copyPalette("the state word differs: untouched", 4245, 0x02F57A, 0x0280, 0x1F41, false),
        copyPalette("4246 at $02:F57D", 4246, 0x02F57D, 0x0280, 0x1F40, true),
        holdOffStore("STA $7E:F0CB: hold-off 12", 4245, 0x7E, 0xF0CB, 12),
        holdOffStore("STA $7E:F0CD: hold-off 12", 4246, 0x7E, 0xF0CD, 12),
        holdOffStore("STA $7E:F0CE: hold-off 12", 4247, 0x7E, 0xF0CE, 12),
        holdOffStore("STA $7E:F0CF: none", 4245, 0x7E, 0xF0CF, 0),
        holdOffStore("STA $7E:F0CA: none", 4245, 0x7E, 0xF0CA, 0),
        holdOffStore("STA $7F:F0CD: none", 4245, 0x7F, 0xF0CD, 0),
    };
    // Each case is set up and checked in turn, with failures reported by case name.
    runTitleCases(cases);
}

// Checks that all three titles behave like the default wherever none of the triggers above fire.
TEST_F(Family4245, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4245, 4246, 4247}); }

// family4245.s shows the backdrop (2, 4, 6) plus the fixed colour written as intensity 31 on all
// three channels. With the percent at 35 the write becomes 31 x 35 / 100 = 10: (12, 14, 16). A stub
// LDA # leaves the percent at 0 and the whole 31 is added: (31, 31, 31).
TEST_F(Family4245, Cartridge) {
    // Each run gives a configuration together with the percent, the flat colour and the picture
    // hash expected after set-up.
    struct Run {
        const char* name;
        bool stub;
        int64_t percent;
        uint16_t shown;
        uint64_t hash;
    };
    const Run runs[] = {
        {"the title's LDA #: a third of the flash", false, 35, colour::make(12, 14, 16), 0x4f7428272bdd2325ull},  // looked at: flat slate blue
        {"a stub LDA #: the whole flash", true, 0, colour::make(31, 31, 31), 0xb703f0258367a325ull},  // looked at: flat white
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        // For the stub run, $A9 is passed as the stub's opcode; otherwise the title's own handlers
        // are installed.
        useTitleHandlers(4245, run.stub ? std::optional<uint8_t>(0xA9) : std::nullopt);
        TitleImageMachine machine(readTitleImage(FAMILY4245_BIN), {.title = 4245});
        // Status 0 is required before running, and the set-up must end with its picture shown
        // before anything is checked.
        ASSERT_EQ(machine.status(), 0);
        ASSERT_TRUE(showSetUpPicture(machine)) << "the set-up never ended";
        System& sys = machine.system();
        // The percent is read back after set-up: 35 with the title's handler, 0 with the stub.
        EXPECT_EQ(sys.titleHooks.t4242_brightnessPercent, run.percent);

        // The shown frame must be flat in the expected colour and match the hash recorded under
        // this run's name.
        expectFlatPicture(sys, run.shown, std::string("titles_4245_") + (run.stub ? "stub" : "title"), run.hash);

        // Colour math subtracting: the next $2132 write clears the percent.
        sys.workRam[1] = 1;
        // Waits up to 10 frames for the cartridge to report 2 in work RAM $0000; a negative result
        // fails the run. The percent must then be back at 0 in both runs.
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0] == 2; }, 10), 0);
        EXPECT_EQ(sys.titleHooks.t4242_brightnessPercent, 0);
    }
}

}  // namespace family4245_tests
}  // namespace KMRD::testing
