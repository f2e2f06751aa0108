// Family 4252 (titles 4252-4254): the flags of the frame runner's backdrop hold, and the hold and the
// restore on a running program.

#include <gtest/gtest.h>

#include <array>

#include "emulator/cpu/FrameRunner.h"
#include "emulator/cpu/TitleTable.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/TitleHookState.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4252_tests {

// The runner's flags in static storage, with their values before a row.
template <uint8_t Check, uint8_t Held, uint8_t Active, uint16_t Step>
void holdFlags(System& sys) {
    // These two flags are globals, not fields of System, so they outlive a machine. TearDown sets
    // them back to 0.
    t4252_sceneCheck = Check;
    t4252_backdropHeld = Held;
    // The other two flags live in sys.titleHooks and are set on the row's own system.
    sys.titleHooks.t4252_holdActive = Active;
    sys.titleHooks.t4252_restoreStep = Step;
}

// The two globals are read by lambdas that ignore the System they are given. The two hook fields
// are read from it.
std::vector<HookValue> flags(int64_t check, int64_t held, int64_t active, int64_t step) {
    return {{"t4252_sceneCheck", [](const System&) -> int64_t { return t4252_sceneCheck; }, check},
            {"t4252_backdropHeld", [](const System&) -> int64_t { return t4252_backdropHeld; }, held},
            KMRD_HOOK_FIELD(t4252_holdActive, active),
            KMRD_HOOK_FIELD(t4252_restoreStep, step)};
}

// LDA #$00 with 8-bit A replaces the low byte $11 and sets Z. Every flag starts at 0, so only
// `check` tells whether the load at `at` marked the scene as checked.
TitleCase sceneLoad(const char* name, uint16_t title, uint32_t at, int64_t check) {
    return {.name = name,
            .title = title,
            .map = TitleMap::Accelerator,
            .code = {{at, {0xA9, 0x00}}},
            .before = {.a = 0x0011, .pc = at, .p = test::kM8},
            .prepare = holdFlags<0, 0, 0, 0>,
            .expect = {.a = 0x0000, .pc = at + 2, .p = test::kM8 | test::kFlagZ},
            .hooks = flags(check, 0, 0, 0)};
}

// STZ $1000 clears both bytes that started as $55. The row starts with the hold active and the
// backdrop held. Where the hold ends, both go to 0 and the restore step becomes 1; elsewhere all
// four flags are unchanged.
TitleCase holdEnd(const char* name, uint16_t title, uint32_t at, bool ends) {
    return {.name = name,
            .title = title,
            .map = TitleMap::Accelerator,
            .code = {{at, {0x9C, 0x00, 0x10}}},
            .before = {.pc = at},
            .workRam = {{0x1000, {0x55, 0x55}}},
            .prepare = holdFlags<0, 1, 1, 0>,
            .expect = {.pc = at + 3},
            .memory = {{0x7E1000, {0x00, 0x00}}},
            .hooks = ends ? flags(0, 0, 0, 1) : flags(0, 1, 1, 0)};
}

class Family4252 : public ::testing::Test {
protected:
    // Cartridge sets the frame signatures and the globals, so all of it is put back to defaults
    // before the next test.
    void TearDown() override {
        titles::useTitleFamilies(titles::builtInTitleFamilies());
        g_frameSignatures = {};
        t4252_sceneCheck = t4252_backdropHeld = 0;
    }
};

// The bank counts: the same $4ACD offset in bank $C0 checks nothing.
TEST_F(Family4252, Cases) {
    runTitleCases({
        sceneLoad("LDA # at $C1:4ACD: the scene checked", 4252, 0xC14ACD, 1),
        sceneLoad("title 4253", 4253, 0xC14ACD, 1),
        sceneLoad("title 4254", 4254, 0xC14ACD, 1),
        sceneLoad("LDA # elsewhere", 4252, 0xC14ACF, 0),
        sceneLoad("LDA # at $C0:4ACD, another bank", 4252, 0xC04ACD, 0),
        holdEnd("STZ a at $C1:4B8D: the hold ends, the restore starts", 4252, 0xC14B8D, true),
        holdEnd("title 4254", 4254, 0xC14B8D, true),
        holdEnd("STZ a elsewhere", 4253, 0xC14B90, false),
    });
}

TEST_F(Family4252, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4252, 4253, 4254});
}

// The palettes family4252.s uploads to colours 33-40 and 113-120.
constexpr std::array<uint16_t, 8> kPaletteLow = {0x0421, 0x0842, 0x0C63, 0x1084, 0x14A5, 0x18C6, 0x1CE7, 0x2108};
constexpr std::array<uint16_t, 8> kPaletteHigh = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x4210, 0x2529, 0x56B5, 0x318C};

// Colour n of the raw copy, the copy colour maths adds and the copy with bit 15 set.
std::array<uint16_t, 3> colourCopies(const KPPU& k, int n) { return {k.aCgram[n], k.aCgramMath[n], k.aCgramNoMath[n]}; }

// Counts colours 128-255 that hold $1C00 plus their offset from 128. 128 means all of them are in
// place, 0 means none.
int savedColoursBack(const KPPU& k) {
    int back = 0;
    for (int n = 128; n < 256; ++n) back += k.aCgram[n] == uint16_t(0x1C00 + n - 128);
    return back;
}

TEST_F(Family4252, Cartridge) {
    for (const bool stub : {false, true}) {
        SCOPED_TRACE(stub ? "a stub LDA #" : "the title's LDA #");
        // The title is prepared first so that, in the stub run, registerTitleVariant replaces its
        // LDA # handler ($A9) with the default one.
        titles::prepareTitle(4252);
        if (stub) {
            ASSERT_TRUE(registerTitleVariant(4252, 0xA9, defaultHandler(0xA9)));
        }
        // The signatures are in place before the machine is built. No tile signature is given,
        // only the two palettes.
        g_frameSignatures = {.tiles = nullptr, .paletteLow = kPaletteLow.data(), .paletteHigh = kPaletteHigh.data()};
        TitleImageMachine machine(readTitleImage(FAMILY4252_BIN), {.title = 4252, .map = TitleMap::Accelerator});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        const KPPU& k = sys.ppu;
        // The cartridge program counts its stages in work RAM byte 0. The test moves it on by
        // writing 1 to bytes 1 and 2.
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0] == 1; }, 60), 0) << "the set-up never ended";
        EXPECT_EQ(savedColoursBack(k), 128);

        sys.workRam[1] = 1;
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0] == 2; }, 10), 0);
        int frames = 0;
        // The lambda is true on its second call, so this runs exactly to the next frame end.
        machine.runFramesUntil([&] { return frames++ == 1; }, 1);  // the frame end after it, whichever it is
        if (stub) {
            // With the stub, colour 5 keeps $1234 and no hold begins. The third copy differs only
            // by bit 15.
            EXPECT_EQ(colourCopies(k, 5), (std::array<uint16_t, 3>{0x1234, 0x1234, 0x9234}));
            EXPECT_EQ(t4252_backdropHeld, 0);
            continue;
        }
        // With the title's LDA #, colour 5 becomes $294B in both the raw copy and the colour-maths
        // copy, and the hold is on.
        EXPECT_EQ(colourCopies(k, 5), (std::array<uint16_t, 3>{0x294B, 0x294B, 0xA94B}));
        EXPECT_EQ(t4252_backdropHeld, 1);
        EXPECT_EQ(sys.titleHooks.t4252_holdActive, 1);

        // The program clears colours 128-255 and ends the hold: the saved ones come back at the fourth
        // frame end, counting the one of the frame the STZ ran in.
        sys.workRam[2] = 1;
        // Restore step 2 means the frame the STZ ran in has already moved it on once from 1.
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0] == 3; }, 10), 0);
        ASSERT_EQ(sys.titleHooks.t4252_restoreStep, 2) << "the STZ ran in the frame just ended";
        EXPECT_EQ(t4252_backdropHeld, 0);
        // Before frame ends 2, 3 and 4, none of the saved colours is back yet. Each pass runs to
        // one more frame end.
        for (int frameEnd = 2; frameEnd <= 4; ++frameEnd) {
            EXPECT_EQ(savedColoursBack(k), 0) << "before frame end " << frameEnd;
            frames = 0;
            machine.runFramesUntil([&] { return frames++ == 1; }, 1);
        }
        // After the fourth frame end all 128 are back and the restore step has returned to 0.
        EXPECT_EQ(savedColoursBack(k), 128);
        EXPECT_EQ(sys.titleHooks.t4252_restoreStep, 0);
    }
}

}  // namespace family4252_tests
}  // namespace KMRD::testing
