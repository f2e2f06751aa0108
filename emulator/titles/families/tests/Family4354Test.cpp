// Family 4354: the grey copy of colour RAM, the store held until line 230, the forced byte and
// title 4354's pointer history.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/cpu/TitleTable.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/families/Family4354.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/FamilyCases.h"
#include "emulator/titles/tests/FlatPicture.h"

namespace KMRD::testing {
namespace family4354_tests {

template <int16_t Line>
void onLine(System& sys) {
    sys.currentLine = Line;
}

// A STA $1000 (16-bit A $ABCD) at `at`: held back four bytes below line 230, else stored.
TitleCase storeWait(uint16_t title, uint32_t at, void (*line)(System&), bool held) {
    return {.name = rowName("title " + std::to_string(title) + (held ? ": held" : ": stored")),
            .title = title,
            .code = {{at, {0x8D, 0x00, 0x10}}},
            .before = {.a = 0xABCD, .pc = at},
            .prepare = line,
            .expect = {.pc = held ? at - 3 : at + 3},
            .memory = {{0x7E1000, held ? std::vector<uint8_t>{0, 0} : std::vector<uint8_t>{0xCD, 0xAB}}}};
}

// LDX #$1234 at `at` with colour 17 given, colour 0 black and colour 1 white: the copies of colours 0
// and 1 at $7F:5000 and $7F:5002 (the second when grey1 is not negative), colour RAM unchanged.
TitleCase greyCopy(const std::string& name, uint16_t title, uint32_t at, uint16_t colour17, uint16_t grey0,
                   int grey1, bool armed) {
    std::vector<uint8_t> copy = {uint8_t(grey0), uint8_t(grey0 >> 8)};
    if (grey1 >= 0) copy.insert(copy.end(), {uint8_t(grey1), uint8_t(grey1 >> 8)});
    return {.name = rowName(name),
            .title = title,
            .code = {{at, {0xA2, 0x34, 0x12}}},
            .before = {.pc = at},
            .cgram = {{0, {0x0000, 0x7FFF}}, {17, {colour17}}},
            .expect = {.x = 0x1234, .pc = at + 3},
            .memory = {{0x7F5000, copy}},
            .expectCgram = {{0, {0x0000, 0x7FFF}}, {17, {colour17}}},
            .hooks = {KMRD_HOOK_FIELD(t4354_flashCountdown, armed ? 10 : 0),
                      KMRD_HOOK_FIELD(t4354_flashStrength, armed ? 3 : 0)}};
}

// RTS at `at` (return to $01:3457): work RAM $19EF forced to 31 or kept.
TitleCase setByte(uint16_t title, uint32_t at, uint8_t after) {
    return {.name = rowName("RTS, title " + std::to_string(title) + " at " + std::to_string(at)),
            .title = title,
            .code = {{at, {0x60}}},
            .before = {.s = 0x01F0, .pc = at},
            .workRam = {{0x01F1, {0x56, 0x34}}},
            .expect = {.s = 0x01F2, .pc = 0x013457},
            .memory = {{0x7E19EF, {after}}}};
}

// The pointers seen before, oldest first, then the INC $10 at $00:E041 with $00F294 at $0017.
void seePointers(System& sys, std::initializer_list<int32_t> earlier) {
    titles::clearTNB_Msg_30114_History();
    for (const int32_t p : earlier) {
        sys.workRam[0x17] = uint8_t(p), sys.workRam[0x18] = uint8_t(p >> 8), sys.workRam[0x19] = uint8_t(p >> 16);
        titles::nTNB_Msg_30114_Program_00(sys);
    }
    sys.workRam[0x17] = 0x94, sys.workRam[0x18] = 0xF2, sys.workRam[0x19] = 0x00;
}

TitleCase pointerStep(const char* name, void (*prepare)(System&), uint16_t after) {
    return {.name = name,
            .title = 4354,
            .code = {{0x00E041, {0xE6, 0x10}}},
            .before = {.a = 0x1234, .pc = 0x00E041},
            .prepare = prepare,
            .expect = {.a = after, .pc = 0x00E043},
            .memory = {{0x7E0010, {1, 0}}}};
}

class Family4354 : public ::testing::Test {
protected:
    void TearDown() override {
        titles::clearTNB_Msg_30114_History();
        titles::useTitleFamilies(titles::builtInTitleFamilies());
    }
};

TEST_F(Family4354, Cases) {
    // From black: lum 8, each component 8 + (level - 8) x 0.75, so 9, 10 and 12 for levels 9, 11 and
    // 13. From white: lum 39; level 11 gives 39 - 28 x 0.75 = 18.
    const uint16_t grey9 = colour::make(9, 9, 9), grey10 = colour::make(10, 10, 10), grey12 = colour::make(12, 12, 12);
    const uint16_t grey18 = colour::make(18, 18, 18);
    std::vector<TitleCase> cases = {
        storeWait(4354, 0x00E57C, onLine<229>, true),
        storeWait(4354, 0x00E57C, onLine<230>, false),
        storeWait(4356, 0x00E57C, onLine<0>, true),
        storeWait(4358, 0x00E628, onLine<229>, true),
        storeWait(4358, 0x00E57C, onLine<229>, false),

        greyCopy("colour 17 $55AC: toward 11", 4354, 0x01D631, 0x55AC, grey10, grey18, true),
        greyCopy("colour 17 $296E: toward 9", 4354, 0x01D631, 0x296E, grey9, -1, true),
        greyCopy("colour 17 $56B5: toward 9", 4357, 0x01D631, 0x56B5, grey9, -1, true),
        greyCopy("another colour 17: toward 13", 4356, 0x01D631, 0x55AD, grey12, -1, true),
        greyCopy("4355 at $01:D62D", 4355, 0x01D62D, 0x55AC, grey10, grey18, true),
        greyCopy("4358 at $01:D62D", 4358, 0x01D62D, 0x55AC, grey10, grey18, true),
        greyCopy("4354 at $01:D62D: no copy", 4354, 0x01D62D, 0x55AC, 0, 0, false),

        setByte(4354, 0x01B7BC, 31),
        setByte(4357, 0x01B7BC, 31),
        setByte(4355, 0x01B7B8, 31),
        setByte(4354, 0x01B7B8, 0),

        pointerStep("$00F294 after $03CB2F and another: A low $AA",
                    [](System& s) { seePointers(s, {0x03CB2F, 0x123456}); }, 0x12AA),
        pointerStep("$00F294 after $03CB2E and another: kept", [](System& s) { seePointers(s, {0x03CB2E, 0x123456}); },
                    0x1234),
        pointerStep("$03CB2F one entry back: kept", [](System& s) { seePointers(s, {0x123456, 0x03CB2F}); }, 0x1234),
        pointerStep("$03CB2F three entries back: kept",
                    [](System& s) { seePointers(s, {0x03CB2F, 0x123456, 0x123456}); }, 0x1234),
    };
    runTitleCases(cases);
}

TEST_F(Family4354, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4354, 4355, 4356, 4357, 4358});
}

// family4354.s DMAs the grey copy into colour RAM and shows the backdrop: colour 17 $55AC gives level
// 11, so black shows (10, 10, 10) and white, colour 1, becomes (18, 18, 18). A stub LDX # writes no
// copy: the zero-filled area comes in and the frame is black.
TEST_F(Family4354, Cartridge) {
    struct Run {
        const char* name;
        bool stub;
        uint16_t backdrop, colour1;
        uint64_t hash;
    };
    const Run runs[] = {
        {"the title's copy: greys", false, colour::make(10, 10, 10), colour::make(18, 18, 18),
         0x53706c2fac93a325ull},  // looked at: flat dark grey
        {"a stub: black", true, 0, 0, 0xd9ee297ff4a52325ull},  // looked at: flat black
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        useTitleHandlers(4354, run.stub ? std::optional<uint8_t>(0xA2) : std::nullopt);
        TitleImageMachine machine(readTitleImage(FAMILY4354_BIN), {.title = 4354, .map = TitleMap::Mapping20});
        ASSERT_EQ(machine.status(), 0);
        ASSERT_TRUE(showSetUpPicture(machine)) << "the set-up never ended";
        System& sys = machine.system();

        EXPECT_EQ(sys.ppu.aCgram[1], run.colour1);
        expectFlatPicture(sys, run.backdrop, std::string("titles_4354_") + (run.stub ? "stub" : "title"), run.hash);
    }
}

}  // namespace family4354_tests
}  // namespace KMRD::testing
