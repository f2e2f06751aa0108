// Family 4397: the scenes and their timer, the colour replacements, the flash arming, the grey
// palette, the pointer state machine, the work-RAM fill and the colour-RAM override pair, the last
// also on a shown picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/cpu/TitleTable.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/ppu/testing/PictureCheck.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/TitleHookAccess.h"
#include "emulator/titles/families/Family4397.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4397_tests {

using test::kM8;
using test::kX8;

// Turns a signature table into CGRAM writes, one single-colour write at each entry's index. With
// spoilLast, bit 10 of the last entry's colour is flipped, so exactly one colour no longer
// matches; the "one colour off" rows use this to show a signature must match in full.
std::vector<CgramColours> signature(std::span<const titles::SignatureColour> entries, bool spoilLast = false) {
    std::vector<CgramColours> colours;
    for (const titles::SignatureColour& c : entries) colours.push_back({c.index, {c.value}});
    if (spoilLast) colours.back().colours[0] ^= 0x0400;
    return colours;
}

// Sets the scene and its timer directly. Because both values are template arguments, each
// instantiation is a plain function that fits a row's `prepare` pointer.
template <int32_t Scene, int32_t Timer>
void scene(System& s) {
    s.titleHooks.t4397_scene = Scene;
    s.titleHooks.t4397_sceneTimer = Timer;
}

// Each of these four builds a hook check: a label, a reader of the live value, and the value
// expected after the row. This one and colourWord read the PPU's words; overrideField and
// colourField read the t4397 accessors, so a row can require that the field and the word agree.
HookValue overrideWord(int64_t value) {
    return {"bPatchEnableA", [](const System& s) -> int64_t { return s.ppu.bPatchEnableA; }, value};
}
HookValue colourWord(int64_t value) {
    return {"bPatchEnableB", [](const System& s) -> int64_t { return s.ppu.bPatchEnableB; }, value};
}
HookValue overrideField(int64_t value) {
    // The const_cast is there because the accessor takes a non-const System, while a HookValue
    // reader receives a const one.
    return {"t4397_cgramOverride",
            [](const System& s) -> int64_t { return t4397_cgramOverride(const_cast<System&>(s)); }, value};
}
HookValue colourField(int64_t value) {
    return {"t4397_cgramColour", [](const System& s) -> int64_t { return t4397_cgramColour(const_cast<System&>(s)); },
            value};
}

class Family4397 : public ::testing::Test {
protected:
    // Puts the built-in title families back after each test, because shownCartridge installs
    // 4397's handlers, possibly with a stubbed variant.
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

// A 4397 row of one instruction at `at`.
TitleCase at(const char* name, uint32_t address, std::vector<uint8_t> code, test::CpuRegisters before = {}) {
    // Each row starts at its one instruction, with title 4397 on mapping 21.
    before.pc = address;
    return {.name = name, .title = 4397, .map = TitleMap::Mapping21, .code = {{address, std::move(code)}}, .before = before};
}

// STA $1000 at $C0:45FC (16-bit A) with scene 2454's timer; the word stored.
TitleCase sceneStore(const char* name, uint16_t a, void (*prepare)(System&), uint16_t stored) {
    // 0x8D is STA absolute. With M clear, A and the store are 16 bits, so PC advances by 3. The
    // expected A equals the stored word, so a replacement changes the register as well as the
    // memory written little-endian at $7E:1000.
    TitleCase c = at(name, 0xC045FC, {0x8D, 0x00, 0x10}, {.a = a});
    c.prepare = prepare;
    c.expect = {.a = stored, .pc = 0xC045FF};
    c.memory = {{0x7E1000, {uint8_t(stored), uint8_t(stored >> 8)}}};
    return c;
}

// The JML at $00:FFA0 to $C0:45FC, then the store there: the timer counts before the store looks.
TitleCase countedStore(const char* name, void (*prepare)(System&), uint16_t stored) {
    // A is 0 in every counted row, so seeing $1084 stored means the replacement ran.
    TitleCase c = sceneStore(name, 0x0000, prepare, stored);
    c.code = {{0x00FFA0, {0x5C, 0xFC, 0x45, 0xC0}}, {0xC045FC, {0x8D, 0x00, 0x10}}};
    c.before.pc = 0x00FFA0;
    // The JML runs first and decrements the timer; only then does the store check it. For example,
    // a prepared timer of 2 becomes 1 and the colour is still replaced, while a timer of 1 becomes
    // 0 and the game's colour goes through.
    c.run = instructions(2);
    return c;
}

TEST_F(Family4397, Scene2454) {
    // 0x83 0x03 is STA 3,S. When the signature is in CGRAM, this instruction sets scene 2454 with
    // its timer at 160.
    TitleCase start = at("the 75-colour signature starts scene 2454", 0xCD5A4C, {0x83, 0x03}, {.s = 0x01F0});
    start.cgram = signature(titles::family4397Scene2454Signature);
    start.expect = {.pc = 0xCD5A4E};
    start.hooks = {KMRD_HOOK_FIELD(t4397_scene, 2454), KMRD_HOOK_FIELD(t4397_sceneTimer, 160)};
    TitleCase noStart = start;
    noStart.name = "one colour off: no scene";
    noStart.cgram = signature(titles::family4397Scene2454Signature, true);
    // With a spoiled signature, both the scene and the timer stay at 0.
    noStart.hooks = {KMRD_HOOK_FIELD(t4397_scene, 0), KMRD_HOOK_FIELD(t4397_sceneTimer, 0)};

    // LDA #$0000 sets Z. It ends scene 2454 only: endOther shows that scene 4133 and its timer are
    // left as they were.
    TitleCase end = at("LDA # at $CD:5A7B ends it", 0xCD5A7B, {0xA9, 0x00, 0x00}, {.a = 0x1234});
    end.prepare = scene<2454, 50>;
    end.expect = {.a = 0x0000, .pc = 0xCD5A7E, .p = test::kFlagZ};
    end.hooks = {KMRD_HOOK_FIELD(t4397_scene, 0), KMRD_HOOK_FIELD(t4397_sceneTimer, 0)};
    TitleCase endOther = end;
    endOther.name = "LDA # at $CD:5A7B leaves scene 4133";
    endOther.prepare = scene<4133, 50>;
    endOther.hooks = {KMRD_HOOK_FIELD(t4397_scene, 4133), KMRD_HOOK_FIELD(t4397_sceneTimer, 50)};

    // In the rows below, $8000 maps like $0000, so bit 15 is ignored when the colour is looked up.
    // Only exact listed colours are replaced, and only while the scene is 2454 with a nonzero
    // timer.
    runTitleCases({
        start,
        noStart,
        end,
        endOther,
        sceneStore("colour 0 becomes $1084", 0x0000, scene<2454, 160>, 0x1084),
        sceneStore("$8000 is taken as $0000", 0x8000, scene<2454, 1>, 0x1084),
        sceneStore("$0429 becomes $0C69", 0x0429, scene<2454, 1>, 0x0C69),
        sceneStore("$58E2 becomes $6922", 0x58E2, scene<2454, 1>, 0x6922),
        sceneStore("an unlisted colour is stored as given", 0x1234, scene<2454, 1>, 0x1234),
        sceneStore("timer 0: the game's colour", 0x0000, scene<2454, 0>, 0x0000),
        sceneStore("another scene: the game's colour", 0x0000, scene<4133, 9>, 0x0000),
        // After the start's 160, the 159th JML leaves 1 and the 160th 0.
        countedStore("the 159th JML after the start: still replaced", scene<2454, 2>, 0x1084),
        countedStore("the 160th: the game's colour", scene<2454, 1>, 0x0000),
    });
}

// Sets the scene timer and the flash count together, as a row prepare.
template <int32_t Timer, int32_t Flash>
void counts(System& s) {
    s.titleHooks.t4397_sceneTimer = Timer;
    s.titleHooks.t4397_flashCount = Flash;
}

TEST_F(Family4397, Counting) {
    struct Row {
        const char* name;
        void (*prepare)(System&);
        int64_t timer, flash;
    };
    // From the expectations: a timer above range lands on 200 and a flash count above range on 60,
    // not one below. Values already at 200 and 60 step down to 199 and 59, negatives become 0, and
    // 0 stays 0.
    const Row rows[] = {
        {"timer 1000 becomes 200, flash 100 becomes 60", counts<1000, 100>, 200, 60},
        {"timer -3 becomes 0, flash -1 becomes 0", counts<-3, -1>, 0, 0},
        {"timer 200 and flash 60 count down", counts<200, 60>, 199, 59},
        {"timer 1 and flash 0", counts<1, 0>, 0, 0},
    };
    std::vector<TitleCase> cases;
    for (const Row& row : rows) {
        // A JML to $C0:8000 at $00:FFA0 is the instruction that counts down.
        TitleCase c = at(row.name, 0x00FFA0, {0x5C, 0x00, 0x80, 0xC0});
        c.prepare = row.prepare;
        c.expect = {.pc = 0xC08000};
        c.hooks = {KMRD_HOOK_FIELD(t4397_sceneTimer, row.timer), KMRD_HOOK_FIELD(t4397_flashCount, row.flash)};
        cases.push_back(c);
    }
    // The same JML at $80:FFA0 leaves 1000 and 5 untouched, so the count keys on the exact 24-bit
    // address rather than its mirror.
    TitleCase mirror = at("the JML at $80:FFA0 (24-bit form) does not count", 0x80FFA0, {0x5C, 0x00, 0x80, 0xC0});
    mirror.prepare = counts<1000, 5>;
    mirror.expect = {.pc = 0xC08000};
    mirror.hooks = {KMRD_HOOK_FIELD(t4397_sceneTimer, 1000), KMRD_HOOK_FIELD(t4397_flashCount, 5)};
    cases.push_back(mirror);
    runTitleCases(cases);
}

// JSL to $C3:9000 at `address`, S from $01FF.
TitleCase call(const char* name, uint32_t address) {
    // JSL pushes three bytes: S goes from $01FF to $01FC and PC lands at $C3:9000.
    TitleCase c = at(name, address, {0x22, 0x00, 0x90, 0xC3});
    c.expect = {.s = 0x01FC, .pc = 0xC39000};
    return c;
}

TEST_F(Family4397, Scene4133) {
    TitleCase start = call("JSL at $C3:EA27 starts it with 20", 0xC3EA27);
    start.hooks = {KMRD_HOOK_FIELD(t4397_scene, 4133), KMRD_HOOK_FIELD(t4397_sceneTimer, 20)};
    // While scene 4133 runs, the JSL writes $1CE7 little-endian into work RAM $7FD4.
    TitleCase colour = call("JSL at $C3:EC79 while active: $1CE7 at $7FD4", 0xC3EC79);
    colour.prepare = scene<4133, 20>;
    colour.memory = {{0x7E7FD4, {0xE7, 0x1C}}};
    TitleCase noColour = colour;
    noColour.name = "JSL at $C3:EC79 with the timer out: untouched";
    noColour.prepare = scene<4133, 0>;
    // $7FD4 is preloaded here so the row can show that the same bytes remain once the timer has
    // run out.
    noColour.workRam = {{0x7FD4, {0x11, 0x22}}};
    noColour.memory = {{0x7E7FD4, {0x11, 0x22}}};
    TitleCase end = call("JSL at $C3:EA2B ends it", 0xC3EA2B);
    end.prepare = scene<4133, 7>;
    end.hooks = {KMRD_HOOK_FIELD(t4397_scene, 0), KMRD_HOOK_FIELD(t4397_sceneTimer, 0)};

    // Only the exact value $3DEF is swapped, to $2529. $3DEE is stored as given, and scene 4149
    // leaves $3DEF alone.
    const auto storeRow = [](const char* name, uint16_t a, void (*prepare)(System&), uint16_t stored) {
        TitleCase c = at(name, 0xC3EC6F, {0x8D, 0x00, 0x10}, {.a = a});
        c.prepare = prepare;
        c.expect = {.a = stored, .pc = 0xC3EC72};
        c.memory = {{0x7E1000, {uint8_t(stored), uint8_t(stored >> 8)}}};
        return c;
    };
    runTitleCases({
        start, colour, noColour, end,
        storeRow("STA at $C3:EC6F: $3DEF becomes $2529", 0x3DEF, scene<4133, 3>, 0x2529),
        storeRow("STA at $C3:EC6F: $3DEE stays", 0x3DEE, scene<4133, 3>, 0x3DEE),
        storeRow("STA at $C3:EC6F with scene 4149: $3DEF stays", 0x3DEF, scene<4149, 3>, 0x3DEF),
    });
}

template <uint16_t Step>
void step4149(System& s) {
    // Scene 4149 with a live timer of 5, plus the colour step under test.
    scene<4149, 5>(s);
    s.titleHooks.t4397_colourStep = Step;
}

TEST_F(Family4397, Scene4149) {
    // PHA with 16-bit A pushes two bytes (S $01FF to $01FD). The start needs X exactly $A336;
    // $A337 leaves the scene at 0.
    TitleCase start = at("PHA at $C4:A2F9 with A 0, X $A336 starts it", 0xC4A2F9, {0x48}, {.a = 0, .x = 0xA336});
    start.expect = {.s = 0x01FD, .pc = 0xC4A2FA};
    start.hooks = {KMRD_HOOK_FIELD(t4397_scene, 4149), KMRD_HOOK_FIELD(t4397_sceneTimer, 20)};
    TitleCase noStart = at("X $A337: no scene", 0xC4A2F9, {0x48}, {.a = 0, .x = 0xA337});
    noStart.expect = {.s = 0x01FD, .pc = 0xC4A2FA};
    noStart.hooks = {KMRD_HOOK_FIELD(t4397_scene, 0)};
    // ASL A here sets the colour step to 9 when X is $A33F, on top of doubling A.
    TitleCase stepRow = at("ASL A at $C4:A307 with X $A33F: step 9", 0xC4A307, {0x0A}, {.a = 0x0001, .x = 0xA33F});
    stepRow.prepare = step4149<0>;
    stepRow.expect = {.a = 0x0002, .pc = 0xC4A308};
    stepRow.hooks = {KMRD_HOOK_FIELD(t4397_colourStep, 9)};
    const auto fade = [](const char* name, void (*prepare)(System&), uint16_t x) {
        // 0xA3 0x01 is LDA 1,S. With S at $01F0 it reads $1234 from $01F1. During scene 4149 the
        // hook also loads X from the step: step 0 gives $2421 and step 9 gives $1000. Step 10, or
        // another scene, keeps X at $7777.
        TitleCase c = at(name, 0xC4A30E, {0xA3, 0x01}, {.a = 0x5555, .x = 0x7777, .s = 0x01F0});
        c.workRam = {{0x01F1, {0x34, 0x12}}};
        c.prepare = prepare;
        c.expect = {.a = 0x1234, .x = x, .pc = 0xC4A310};
        return c;
    };
    // PLA pulls $0001 from $01FE (S $01FD to $01FF). It ends the scene and its timer, but the
    // colour step stays at 3.
    TitleCase end = at("PLA at $C4:A320 ends it", 0xC4A320, {0x68}, {.s = 0x01FD});
    end.workRam = {{0x01FE, {0x01, 0x00}}};
    end.prepare = step4149<3>;
    end.expect = {.a = 0x0001, .s = 0x01FF, .pc = 0xC4A321};
    end.hooks = {KMRD_HOOK_FIELD(t4397_scene, 0), KMRD_HOOK_FIELD(t4397_sceneTimer, 0),
                 KMRD_HOOK_FIELD(t4397_colourStep, 3)};
    runTitleCases({
        start, noStart, stepRow,
        fade("LDA d,s at $C4:A30E, step 0: X $2421", step4149<0>, 0x2421),
        fade("step 9: X $1000", step4149<9>, 0x1000),
        fade("step 10 leaves X", step4149<10>, 0x7777),
        fade("scene 4133 leaves X", [](System& s) { scene<4133, 5>(s); }, 0x7777),
        end,
    });
}

TEST_F(Family4397, Scene4166) {
    TitleCase start = call("JSL at $C4:9EDF with the 39-colour signature", 0xC49EDF);
    start.cgram = signature(titles::family4397Scene4166Signature);
    // The colour field starts at $1234 so the rows can show what the start does to it. On a match
    // both the field and the PPU word go to 0.
    start.prepare = [](System& s) { t4397_cgramColour(s) = 0x1234; };
    start.hooks = {KMRD_HOOK_FIELD(t4397_scene, 4166), KMRD_HOOK_FIELD(t4397_sceneTimer, 70), overrideField(1),
                   overrideWord(1), colourField(0), colourWord(0)};
    TitleCase noStart = start;
    noStart.name = "JSL at $C4:9EDF, one colour off";
    noStart.cgram = signature(titles::family4397Scene4166Signature, true);
    // Without a match the PPU colour word reads the same $1234 the prepare put in the field, and
    // the override stays 0.
    noStart.hooks = {KMRD_HOOK_FIELD(t4397_scene, 0), overrideWord(0), colourWord(0x1234)};

    const auto update = [](const char* name, void (*prepare)(System&), int64_t on, int64_t colour) {
        // STA long with 8-bit A writes the single byte $AA. $7FD4 holds $1CE7, which is where an
        // active scene 4166 takes its colour from.
        TitleCase c = at(name, 0xC0072E, {0x8F, 0x00, 0x10, 0x7E}, {.a = 0x00AA, .p = kM8});
        c.workRam = {{0x7FD4, {0xE7, 0x1C}}};
        c.prepare = prepare;
        c.expect = {.pc = 0xC00732};
        c.memory = {{0x7E1000, {0xAA}}};
        c.hooks = {overrideField(on), overrideWord(on), colourField(colour), colourWord(colour)};
        return c;
    };
    // The end clears the scene, the timer and both PPU words, whatever values they held.
    TitleCase end = call("JSL at $C4:9F25 clears scene and both words", 0xC49F25);
    end.prepare = [](System& s) {
        scene<4166, 9>(s);
        t4397_cgramOverride(s) = 1;
        t4397_cgramColour(s) = 0x1CE7;
    };
    end.hooks = {KMRD_HOOK_FIELD(t4397_scene, 0), KMRD_HOOK_FIELD(t4397_sceneTimer, 0), overrideWord(0),
                 colourWord(0)};
    runTitleCases({
        start, noStart,
        update("STA long at $C0:072E while active: the colour from $7FD4", scene<4166, 5>, 1, 0x1CE7),
        update("with the timer out: override off, colour kept", [](System& s) {
            // Once the timer is out, the store turns the override off but keeps the colour it
            // already had ($0421).
            scene<4166, 0>(s);
            t4397_cgramOverride(s) = 1;
            t4397_cgramColour(s) = 0x0421;
        }, 0, 0x0421),
        end,
    });
}

TEST_F(Family4397, FlashMarkAndReset) {
    const auto load = [](const char* name, std::vector<CgramColours> cgram, int64_t flash, int64_t level) {
        // LDA $1000 reads the $0001 preloaded there. Either flash signature sets a count of 4 and
        // a level of 2; a spoiled signature leaves both at 0.
        TitleCase c = at(name, 0xC04919, {0xAD, 0x00, 0x10});
        c.cgram = std::move(cgram);
        c.workRam = {{0x1000, {0x01, 0x00}}};
        c.expect = {.a = 0x0001, .pc = 0xC0491C};
        c.hooks = {KMRD_HOOK_FIELD(t4397_flashCount, flash), KMRD_HOOK_FIELD(t4397_flashLevel, level)};
        return c;
    };
    TitleCase mark = call("JSL at $C3:479C marks", 0xC3479C);
    // The JSL at $C3:479C sets the mark to 1.
    mark.hooks = {KMRD_HOOK_FIELD(t4397_mark, 1)};
    TitleCase reset = at("SEI at $00:FF98 clears all but the colour step", 0x00FF98, {0x78});
    reset.prepare = [](System& s) {
        TitleHookState& h = s.titleHooks;
        // Every field is given a nonzero value, so the reset has to clear each one. The step gets
        // a different value (4) so that keeping it can be seen.
        h.t4397_flashCount = h.t4397_flashLevel = h.t4397_sceneTimer = h.t4397_scene = h.t4397_mark = 3;
        h.t4397_colourStep = 4;
        t4397_cgramOverride(s) = t4397_cgramColour(s) = 5;
    };
    // SEI sets I. The expected hooks show all state cleared except the colour step, including both
    // PPU words.
    reset.expect = {.pc = 0x00FF99, .p = test::kFlagI};
    reset.hooks = {KMRD_HOOK_FIELD(t4397_flashCount, 0), KMRD_HOOK_FIELD(t4397_flashLevel, 0),
                   KMRD_HOOK_FIELD(t4397_sceneTimer, 0), KMRD_HOOK_FIELD(t4397_scene, 0),
                   KMRD_HOOK_FIELD(t4397_mark, 0),       KMRD_HOOK_FIELD(t4397_colourStep, 4),
                   overrideWord(0),                      colourWord(0)};
    runTitleCases({
        load("LDA a at $C0:4919 with the 57-colour signature", signature(titles::family4397FlashSignatureA), 4, 2),
        load("with the 35-colour signature", signature(titles::family4397FlashSignatureB), 4, 2),
        load("with neither", signature(titles::family4397FlashSignatureB, true), 0, 0),
        mark,
        reset,
    });
}

TEST_F(Family4397, GreyPalette) {
    // Component 0: 0 + 16 x 0.6 + 0.49999 = 10.09999, 10; 31: 31 - 9 + 0.49999, 22. Colour 0 black
    // becomes (10, 10, 10), colour 255 white with bit 15 becomes (22, 22, 22), bit 15 clear.
    const uint16_t dark = colour::make(10, 10, 10), light = colour::make(22, 22, 22);
    // Asserted against the raw words so that a change in colour::make packing fails here rather
    // than in the memory rows.
    ASSERT_EQ(dark, 0x294A);
    ASSERT_EQ(light, 0x5AD6);
    const auto grey = [&](const char* name, bool matching, uint32_t address) {
        // 0x6B is RTL. It pulls $C1:9000 from $01FD-$01FF and adds one, giving $C1:9001, with S
        // back at $01FF.
        TitleCase c = at(name, address, {0x6B}, {.s = 0x01FC});
        std::vector<CgramColours> cgram = signature(titles::family4397GreySignature, !matching);
        cgram.push_back({0, {0x0000}});
        cgram.push_back({255, {0xFFFF}});
        c.cgram = cgram;
        // Guard bytes ($AA at $7FFC, $BB at $81FC) sit on both sides of the grey table, so a write
        // past either end shows up.
        c.workRam = {{0x01FD, {0x00, 0x90, 0xC1}}, {0x7FFC, {0xAA, 0xAA, 0xAA, 0xAA}}, {0x81FC, {0xBB, 0xBB, 0xBB, 0xBB}}};
        c.expect = {.s = 0x01FF, .pc = 0xC19001};
        // Writes happen only with a full signature and only at $CB:B176 itself. Colour n lands at
        // $7FFE + 2n, so colour 255 is at $81FC, and $7FFC and $81FE keep their guards.
        const bool writes = matching && address == 0xCBB176;
        c.memory = {{0x7E7FFC, {0xAA, 0xAA}},
                    {0x7E7FFE, writes ? std::vector<uint8_t>{uint8_t(dark), uint8_t(dark >> 8)} : std::vector<uint8_t>{0xAA, 0xAA}},
                    {0x7E81FC, writes ? std::vector<uint8_t>{uint8_t(light), uint8_t(light >> 8)} : std::vector<uint8_t>{0xBB, 0xBB}},
                    {0x7E81FE, {0xBB, 0xBB}}};
        return c;
    };
    runTitleCases({
        grey("RTL at $CB:B176 with the signature: $7FFE-$81FD written", true, 0xCBB176),
        grey("one colour off: nothing written", false, 0xCBB176),
        grey("RTL at $4B:B176 (24-bit form): nothing written", true, 0x4BB176),
    });
}

// P at work RAM $00A0-$00A2 and S at $00A4, before and after the LDX # at $C1:B04A or LDY # at
// $C1:B140.
TitleCase pointerRow(const std::string& name, uint32_t address, uint32_t p, uint8_t s, uint32_t pAfter, uint8_t sAfter) {
    // 0xA2 is LDX # and 0xA0 is LDY #. With 8-bit index registers the operand is one byte, so PC
    // advances by 2.
    TitleCase c = at(rowName(name), address, {uint8_t(address == 0xC1B04A ? 0xA2 : 0xA0), 0x05}, {.p = kX8});
    // The three bytes of P sit at $00A0-$00A2 little-endian, and S at $00A4. The $77 at $00A3 must
    // come through unchanged.
    c.workRam = {{0x00A0, {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), 0x77, s}}};
    if (address == 0xC1B04A)
        c.expect = {.x = 0x0005, .pc = address + 2};
    else
        c.expect = {.y = 0x0005, .pc = address + 2};
    c.memory = {{0x7E00A0, {uint8_t(pAfter), uint8_t(pAfter >> 8), uint8_t(pAfter >> 16), 0x77, sAfter}}};
    return c;
}

TEST_F(Family4397, PointerMachineAndFill) {
    struct Row {
        uint32_t p;
        uint8_t s;
        uint32_t pAfter;
        uint8_t sAfter;
    };
    // Each row maps a pointer and state byte to the pair the hook leaves after the LDX #.
    const Row rows[] = {
        {0xFCD7C8, 0x20, 0xFEFD20, 0x80}, {0xFD5532, 0x08, 0xFEFD00, 0x08}, {0xFD5579, 0x02, 0xFD557C, 0x04},
        {0xFD5596, 0x08, 0xFD5596, 0x02}, {0xFD560F, 0x10, 0xFD560F, 0x01}, {0xFD568A, 0x20, 0xFD568C, 0x40},
        {0xFD5789, 0x01, 0xFD578A, 0x04}, {0xFD57CB, 0x02, 0xFD57CC, 0x08}, {0xFD581E, 0x80, 0xFEFD10, 0x80},
        {0xFDD98E, 0x01, 0xFDD98F, 0x80}, {0xFDEB7A, 0x08, 0xFDEB7E, 0x08}, {0xFEFD06, 0x04, 0xFD5536, 0x80},
        {0xFEFD13, 0x20, 0xFD5820, 0x02}, {0xFEFD24, 0x01, 0xFCD7C9, 0x08},
    };
    std::vector<TitleCase> cases;
    for (const Row& r : rows)
        cases.push_back(pointerRow("P $" + std::to_string(r.p) + " S " + std::to_string(r.s), 0xC1B04A, r.p, r.s,
                                   r.pAfter, r.sAfter));
    // These three keep P and S: a state byte that does not fit the pointer, a pointer in bank $FC,
    // and the instruction outside bank $C1.
    cases.push_back(pointerRow("P $FD:5532 with S $04 unchanged", 0xC1B04A, 0xFD5532, 0x04, 0xFD5532, 0x04));
    cases.push_back(pointerRow("P $FC:5532 (bank off) with S $08 unchanged", 0xC1B04A, 0xFC5532, 0x08, 0xFC5532, 0x08));
    cases.push_back(pointerRow("LDX # at $41:B04A (24-bit form) unchanged", 0x41B04A, 0xFCD7C8, 0x20, 0xFCD7C8, 0x20));

    static const std::vector<uint8_t> kFilled = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x80, 0x31, 0x40,
                                                 0x40, 0x40, 0x40, 0x20, 0x80, 0x20, 0x9F, 0x20, 0x80,
                                                 0x40, 0x40, 0x40, 0x40, 0x80, 0x31, 0x00, 0x0E};
    const auto fill = [&](const char* name, uint32_t p, uint8_t s, bool fills) {
        // The LDY # row leaves P and S as they were; any effect shows only in the block at $C088.
        TitleCase c = pointerRow(name, 0xC1B140, p, s, p, s);
        c.workRam.push_back({0xC088, std::vector<uint8_t>(28, 0x5A)});
        std::vector<uint8_t> after(28, 0x5A);
        // The 26 bytes go to $C089-$C0A2, leaving the $5A at $C088 and $C0A3 to catch writes one
        // byte out.
        if (fills) std::copy(kFilled.begin(), kFilled.end(), after.begin() + 1);
        c.memory.push_back({0x7EC088, after});
        return c;
    };
    // Only these two P/S pairings fill; swapping the state bytes between them stops the fill.
    cases.push_back(fill("LDY # fills at P $FD:EB70, S $20", 0xFDEB70, 0x20, true));
    cases.push_back(fill("LDY # fills at P $FD:EB79, S $02", 0xFDEB79, 0x02, true));
    cases.push_back(fill("LDY # does not at P $FD:EB70, S $02", 0xFDEB70, 0x02, false));
    cases.push_back(fill("LDY # does not at P $FD:EB79, S $20", 0xFDEB79, 0x20, false));
    runTitleCases(cases);
}

// The colour step is not saved: a state load leaves the value it finds, while the scene comes back.
TEST_F(Family4397, StateLoadKeepsTheColourStep) {
    TitleImageMachine machine(readTitleImage(TRIGGERS_HIROM_BIN), {.title = 4397, .map = TitleMap::Mapping21});
    ASSERT_EQ(machine.status(), 0);
    System& s = machine.system();
    s.titleHooks.t4397_scene = 4149;
    s.titleHooks.t4397_colourStep = 7;
    // The buffer is sized by quicksave::boundFor, then trimmed to what SaveData reports.
    std::vector<uint8_t> save(quicksave::boundFor(s));
    save.resize(g_kmrdEmu.SaveData(1, save.data(), uint32_t(save.size()), 0));
    ASSERT_FALSE(save.empty());
    s.titleHooks.t4397_scene = 0;
    // Both values are changed after the save. The load then brings the scene back to 4149 but
    // leaves the step at the 3 it finds.
    s.titleHooks.t4397_colourStep = 3;
    ASSERT_EQ(g_kmrdEmu.LoadData(1, save.data(), uint32_t(save.size()), 0, nullptr), save.size());
    EXPECT_EQ(s.titleHooks.t4397_scene, 4149);
    EXPECT_EQ(s.titleHooks.t4397_colourStep, 3);
}

// The cartridge's palette, at $C0:1000 of the image (file offset $1000): black but for the colours of
// scene 4166's signature.
constexpr size_t kCartridgePalette = 0x1000;

// A 256-colour palette, zero everywhere except the indices of scene 4166's signature.
std::array<uint16_t, 256> cartridgePalette() {
    std::array<uint16_t, 256> colours{};
    for (const titles::SignatureColour& c : titles::family4397Scene4166Signature) colours[c.index] = c.value;
    return colours;
}

// The cartridge's image with that palette in it (empty when it cannot be read).
std::vector<uint8_t> cartridgeImage() {
    std::vector<uint8_t> image = readTitleImage(FAMILY4397_BIN);
    // 256 little-endian words take 512 bytes from $1000 on; a shorter image makes this return an
    // empty one.
    if (image.size() < kCartridgePalette + 512) return {};
    const std::array<uint16_t, 256> palette = cartridgePalette();
    for (size_t n = 0; n < palette.size(); ++n) {
        image[kCartridgePalette + 2 * n] = uint8_t(palette[n]);
        image[kCartridgePalette + 2 * n + 1] = uint8_t(palette[n] >> 8);
    }
    return image;
}

// That image run through its set-up with the title's handlers (`stubOpcode`'s variant stubbed); null
// when it does not load or its set-up never ends.
std::unique_ptr<TitleImageMachine> shownCartridge(std::optional<uint8_t> stubOpcode = std::nullopt) {
    // Installs 4397's handlers, with the variant for stubOpcode replaced by a stub when one is
    // given, before the image is loaded.
    useTitleHandlers(4397, stubOpcode);
    const std::vector<uint8_t> image = cartridgeImage();
    if (image.empty()) return nullptr;
    auto machine = std::make_unique<TitleImageMachine>(image, TitleImageSetup{.title = 4397, .map = TitleMap::Mapping21});
    // Returns null when the machine reports a nonzero status or showSetUpPicture fails.
    if (machine->status() != 0 || !showSetUpPicture(*machine)) return nullptr;
    return machine;
}

TEST_F(Family4397, Cartridge) {
    const std::array<uint16_t, 256> palette = cartridgePalette();
    struct Run {
        const char* name;
        bool stub;
        // In the stub run, 0x5555 + 32 × 0x0843 = 0x15DB5, whose low 16 bits 0x5DB5 pack (21, 13,
        // 23).
        uint16_t shown;  // colour 113: the first override colour, or signature entry 32 ($5555 + 32 * $0843)
        uint64_t hash;
    };
    const Run runs[] = {
        // looked at: red left half, black right half
        {"the title's JSL: the override colours", false, colour::make(31, 0, 0), 0x631fd04ed04c8325ull},
        // looked at: violet left half, black right half
        {"a stub JSL: the DMA'd colours", true, colour::make(21, 13, 23), 0xb3999b75d5a0a325ull},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        // 0x22 is the JSL opcode: stubbing that variant leaves the colours the game moved by DMA.
        const auto machine = shownCartridge(run.stub ? std::optional<uint8_t>(0x22) : std::nullopt);
        ASSERT_NE(machine, nullptr) << "the cartridge did not load or its set-up never ended";
        System& sys = machine->system();
        // With the title's JSL the override ends on with colour $0421; with the stub both words
        // stay 0.
        EXPECT_EQ(sys.ppu.bPatchEnableA, run.stub ? 0 : 1);
        EXPECT_EQ(sys.ppu.bPatchEnableB, run.stub ? 0 : 0x0421);

        std::array<uint16_t, 256> expected = palette;
        // From index 113 on, the title run expects the override colours to replace the cartridge's
        // own.
        if (!run.stub)
            std::copy(titles::family4397OverrideColours.begin(), titles::family4397OverrideColours.end(),
                      expected.begin() + 113);
        for (int n = 0; n < 256; ++n) EXPECT_EQ(sys.ppu.aCgram[n], expected[n]) << "colour " << n;
        EXPECT_EQ(sys.ppu.aCgram[113], run.shown);

        // Columns 0-127 show colour 113 (BG1 palette 7, pixel 1); the rest the backdrop, colour 0.
        const test::Picture picture = test::exportPicture(sys, 1);
        ASSERT_GT(picture.width, 0);
        // Every wrong pixel is counted, but only the first three are reported, so one bad picture
        // does not flood the log.
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                // Columns below 128 must show colour 113, and the rest colour 0 (black).
                const uint32_t want = test::toRgb(x < 128 ? run.shown : uint16_t(0));
                if (picture.at(x, y) != want && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << picture.at(x, y)
                                  << ", expected " << want;
            }
        EXPECT_EQ(wrong, 0);
        const std::string png =
            test::writePicturePng(picture, std::string("titles_4397_") + (run.stub ? "stub" : "title"));
        EXPECT_FALSE(png.empty());
        const uint64_t hash = test::pictureHash(picture);
        // The hash guards the whole picture beyond the two-region check above.
        EXPECT_EQ(hash, run.hash) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
}

// The override pair the title's code set is hook state: a reset keeps it as it keeps the record.
TEST_F(Family4397, ResetKeepsTheOverridePair) {
    const auto machine = shownCartridge();
    ASSERT_NE(machine, nullptr) << "the cartridge did not load or its set-up never ended";
    System& sys = machine->system();
    // These preconditions come from the title run of the Cartridge test, where the set-up leaves
    // the override on with $0421.
    ASSERT_EQ(t4397_cgramOverride(sys), 1);
    ASSERT_EQ(t4397_cgramColour(sys), 0x0421);
    // The console reset must not touch either field.
    g_kmrdEmu.Reset();
    EXPECT_EQ(t4397_cgramOverride(sys), 1);
    EXPECT_EQ(t4397_cgramColour(sys), 0x0421);
}

// For title 4397, every variant must behave like the default handler wherever its triggers do not
// match.
TEST_F(Family4397, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4397}); }

}  // namespace family4397_tests
}  // namespace KMRD::testing
