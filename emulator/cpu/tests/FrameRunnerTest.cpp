// The frame runner through the test loader: the hold-counter clamp, the frame's write record, the
// per-title pre- and post-steps, the choice of run loop, and frames that must end whatever state
// they start from.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/cpu/FrameRunner.h"
#include "emulator/cpu/RestoredStateLimits.h"
#include "emulator/cpu/TitleTable.h"
#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/cpu/tests/TestSystem.h"
#include "emulator/stubs/StandIns.h"

namespace KMRD::test {
namespace {

using testing::CartridgeSetup;
using testing::TestConsole;
using testing::loadSettingsFor;

class FrameRunner : public ::testing::Test {
protected:
    void TearDown() override {
        g_frameSignatures = {};
        t4252_sceneCheck = 0;
        t4252_backdropHeld = 0;
    }
    System& load(CartridgeSetup setup) {
        standins::resetCounters();
        console = std::make_unique<TestConsole>();
        EXPECT_TRUE(console->loadFile(FIXTURE_FRAME_BIN, loadSettingsFor(setup))) << console->error();
        return console->system();
    }
    std::unique_ptr<TestConsole> console;
};

TEST_F(FrameRunner, HoldCounterIsClamped) {
    System& sys = load({.titleNumber = 4000});
    const std::array<std::pair<int32_t, int32_t>, 7> cases = {
        {{-5, 0}, {300, 255}, {0, 0}, {17, 17}, {255, 255}, {256, 255}, {INT32_MIN, 0}}};
    for (const auto& [before, after] : cases) {
        sys.interruptHoldOff = before;
        sys.runFrame();
        EXPECT_EQ(sys.interruptHoldOff, after) << "from " << before;
    }
}

TEST_F(FrameRunner, WriteRecordStartsEmptyEachFrame) {
    System& sys = load({.titleNumber = 4000});
    sys.sramWritten = 1;
    sys.sramLowest = 0x0010;
    sys.sramHighest = 0x1234;
    sys.sramWriteCount = 7;
    sys.runFrame();  // the program writes no cartridge RAM
    EXPECT_EQ(sys.sramWritten, 0);
    EXPECT_EQ(sys.sramLowest, 0xFFFF);
    EXPECT_EQ(sys.sramHighest, 0);
    EXPECT_EQ(sys.sramWriteCount, 0);
}

TEST_F(FrameRunner, WriteRecordHoldsOnlyThisFramesWrites) {
    // Emulation-mode program: while the work-RAM byte $0000 is set, store it to cartridge RAM at
    // $70:0123 once and clear it.
    HeaderFields header;
    header.ramSize = 0x03;
    std::vector<uint8_t> image = makeImage(1u << 17, 0x7FB0, header);
    const uint8_t program[] = {0xAD, 0x00, 0x00,        // loop: LDA $0000
                               0xF0, 0xFB,              //       BEQ loop
                               0x8F, 0x23, 0x01, 0x70,  //       STA $70:0123
                               0x9C, 0x00, 0x00,        //       STZ $0000
                               0x80, 0xF2};             //       BRA loop
    std::copy(std::begin(program), std::end(program), image.begin());
    image[0x7FFC] = 0x00;
    image[0x7FFD] = 0x80;
    console = std::make_unique<TestConsole>();
    ASSERT_TRUE(console->loadImage(image, loadSettingsFor({.titleNumber = 4000}))) << console->error();
    System& sys = console->system();
    ASSERT_EQ(sys.sramWritten, 0);
    for (int frame = 0; frame < 3; ++frame) {
        const bool write = frame != 1;
        sys.workRam[0] = write ? 0x5A : 0;
        sys.runFrame();
        EXPECT_EQ(sys.sramWritten, write ? 1 : 0) << "frame " << frame;
        EXPECT_EQ(sys.sramWriteCount, write ? 1 : 0) << "frame " << frame;
        EXPECT_EQ(sys.sramLowest, write ? 0x0123 : 0xFFFF) << "frame " << frame;
        EXPECT_EQ(sys.sramHighest, write ? 0x0123 : 0) << "frame " << frame;
    }
    EXPECT_EQ(sys.cartridgeRam[0x0123], 0x5A);
}

TEST_F(FrameRunner, Title4263TileSignatures) {
    System& sys = load({.titleNumber = 4263});
    uint8_t* tiles = sys.ppu.pTiles4bpp;
    std::vector<TileSignature> table(kTileSignatureCount);
    for (int i = 0; i < kTileSignatureCount; ++i) {
        TileSignature& s = table[size_t(i)];
        s.offset = uint16_t(0xF800 + 36 * i);
        for (int b = 0; b < 4; ++b) s.bytes[b] = uint8_t(i * 4 + b + 1);
        tiles[s.offset] = s.bytes[0];
        tiles[s.offset + 1] = s.bytes[1];
        tiles[s.offset + 16] = s.bytes[2];
        tiles[s.offset + 17] = s.bytes[3];
    }
    struct Case {
        const char* name;
        int entry, byte;  // the byte made to differ; -1 none
        bool withTable;
        uint8_t flag;
    };
    const Case cases[] = {{"all match", -1, 0, true, 1},   {"first byte of entry 0", 0, 0, true, 0},
                          {"offset + 17 of the last", 55, 3, true, 0}, {"offset + 16 of entry 20", 20, 2, true, 0},
                          {"no table", -1, 0, false, 0},   {"all match again", -1, 0, true, 1}};
    for (const Case& c : cases) {
        std::vector<TileSignature> probe = table;
        if (c.entry >= 0) probe[size_t(c.entry)].bytes[c.byte] ^= 0x40;
        g_frameSignatures.tiles = c.withTable ? probe.data() : nullptr;
        sys.ppu.bTitleFixedSpritePalette = 1 - c.flag;
        sys.runFrame();
        EXPECT_EQ(sys.ppu.bTitleFixedSpritePalette, c.flag) << c.name;
    }
    // Another title never compares.
    System& other = load({.titleNumber = 4262});
    g_frameSignatures.tiles = table.data();
    other.runFrame();
    EXPECT_EQ(other.ppu.bTitleFixedSpritePalette, 0);
}

TEST_F(FrameRunner, Titles4335And4336CountDown) {
    struct Case {
        uint16_t title;
        int32_t strength, percent, flags;
        uint8_t forcedBlank;
        int32_t strengthAfter, percentAfter, flagsAfter;
    };
    const Case cases[] = {
        {4335, 1, 9, 3, 0, 0, 0, 3}, {4336, 0, 9, 3, 0, 0, 9, 3}, {4335, 5, 9, 3, 0, 4, 9, 3},
        {4336, -2, 9, 3, 0, 0, 0, 3}, {4335, 5, 9, 3, 1, 4, 9, 0}, {4337, 1, 9, 3, 1, 1, 9, 3},
    };
    for (const Case& c : cases) {
        System& sys = load({.titleNumber = c.title});
        TitleHookState& h = sys.titleHooks;
        h.t4335_strength = c.strength;
        h.t4335_colourPercent = c.percent;
        h.t4335_flashFlags = c.flags;
        sys.ppu.bForcedBlank = c.forcedBlank;
        sys.runFrame();
        EXPECT_EQ(h.t4335_strength, c.strengthAfter) << "title " << c.title << " from " << c.strength;
        EXPECT_EQ(h.t4335_colourPercent, c.percentAfter) << "title " << c.title << " from " << c.strength;
        EXPECT_EQ(h.t4335_flashFlags, c.flagsAfter) << "title " << c.title << " forced blank " << int(c.forcedBlank);
    }
}

// ---- titles 4252-4254: palette watch, restore and fade

void expectColour(const KPPU& k, int entry, uint16_t raw, const char* when) {
    EXPECT_EQ(k.aCgram[entry], raw) << when << ", entry " << entry;
    EXPECT_EQ(k.aCgramMath[entry], raw & 0x7FFF) << when << ", entry " << entry;
    EXPECT_EQ(k.aCgramNoMath[entry], raw | 0x8000) << when << ", entry " << entry;
}

TEST_F(FrameRunner, PaletteWatchSavesAndRestores) {
    System& sys = load({.titleNumber = 4253});
    KPPU& k = sys.ppu;
    std::array<uint16_t, 8> low{}, high{};
    std::copy(&k.aCgram[33], &k.aCgram[41], low.begin());
    std::copy(&k.aCgram[113], &k.aCgram[121], high.begin());
    g_frameSignatures.paletteLow = low.data();
    g_frameSignatures.paletteHigh = high.data();
    std::array<uint16_t, 128> upper{};
    std::copy(&k.aCgram[128], &k.aCgram[256], upper.begin());

    t4252_sceneCheck = 1;
    sys.runFrame();
    EXPECT_EQ(t4252_sceneCheck, 0);
    EXPECT_EQ(t4252_backdropHeld, 1);
    EXPECT_EQ(sys.titleHooks.t4252_holdActive, 1);
    EXPECT_EQ(sys.titleHooks.fadeCount, 0);
    EXPECT_TRUE(std::equal(upper.begin(), upper.end(), sys.titleHooks.savedPalette));
    EXPECT_EQ(k.aCgram[5], 0x294B);
    EXPECT_EQ(k.aCgramMath[5], 0x294B);
    EXPECT_EQ(k.aCgramNoMath[5], 0xA94B);

    // The game overwrites the upper half; its own code then starts the restore count.
    for (int i = 128; i < 256; ++i) k.aCgram[i] = k.aCgramMath[i] = k.aCgramNoMath[i] = 0x1111;
    sys.titleHooks.t4252_restoreStep = 1;
    for (int frame = 1; frame <= 3; ++frame) {
        sys.runFrame();
        EXPECT_EQ(k.aCgram[200], 0x1111) << "frame " << frame;
    }
    sys.runFrame();
    EXPECT_EQ(sys.titleHooks.t4252_restoreStep, 0);
    for (int i = 128; i < 256; ++i) expectColour(k, i, upper[size_t(i - 128)], "four frames after the restore start");

    // A restored state with a step past the last one restores at the next frame.
    for (const uint16_t step : {uint16_t(5), uint16_t(0xFFFF)}) {
        for (int i = 128; i < 256; ++i) k.aCgram[i] = k.aCgramMath[i] = k.aCgramNoMath[i] = 0x2222;
        sys.titleHooks.t4252_restoreStep = step;
        sys.runFrame();
        EXPECT_EQ(sys.titleHooks.t4252_restoreStep, 0) << "from step " << step;
        expectColour(k, 200, upper[200 - 128], "the frame after a step past the last");
    }
}

TEST_F(FrameRunner, PaletteWatchWithoutMatchOnlyDisarms) {
    System& sys = load({.titleNumber = 4252});
    KPPU& k = sys.ppu;
    std::array<uint16_t, 8> low{}, high{};
    std::copy(&k.aCgram[33], &k.aCgram[41], low.begin());
    std::copy(&k.aCgram[113], &k.aCgram[121], high.begin());
    high[7] ^= 1;
    g_frameSignatures.paletteLow = low.data();
    g_frameSignatures.paletteHigh = high.data();
    std::vector<uint16_t> before(&k.aCgram[0], &k.aCgram[257]);
    sys.titleHooks.t4252_restoreStep = 4;  // the watch frame ends the post-steps: no restore
    t4252_sceneCheck = 1;
    sys.runFrame();
    EXPECT_EQ(t4252_sceneCheck, 0);
    EXPECT_EQ(t4252_backdropHeld, 0);
    EXPECT_EQ(sys.titleHooks.t4252_holdActive, 0);
    EXPECT_EQ(sys.titleHooks.t4252_restoreStep, 4);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), &k.aCgram[0]));
}

TEST_F(FrameRunner, PaletteFade) {
    System& sys = load({.titleNumber = 4254});
    KPPU& k = sys.ppu;
    auto set = [&](int entry, uint16_t raw) {
        k.aCgram[entry] = raw;
        k.aCgramMath[entry] = raw & 0x7FFF;
        k.aCgramNoMath[entry] = raw | 0x8000;
    };
    set(5, 0x294B);   // components 11, 10, 10
    set(7, 0x7FFF);   // all 31
    set(9, 0x0421);   // all 1
    set(10, 0x0000);
    set(11, 0x03E0);  // green 31 only
    sys.titleHooks.t4252_holdActive = 1;
    sys.titleHooks.fadeCount = 213;
    sys.runFrame();  // 214
    expectColour(k, 5, 0x294B, "count 214");
    sys.runFrame();  // 215: entry 5 darkens
    expectColour(k, 5, 0x252A, "count 215");
    expectColour(k, 9, 0x0421, "count 215");
    for (int frame = 216; frame <= 224; ++frame) sys.runFrame();
    expectColour(k, 9, 0x0421, "count 224");
    expectColour(k, 5, 0x0001, "count 224");  // 10 more steps: red 1, green 0, blue 0
    sys.runFrame();  // 225: the others brighten
    EXPECT_EQ(sys.titleHooks.fadeCount, 225);
    expectColour(k, 5, 0x0000, "count 225");
    expectColour(k, 7, 0x7FFF, "count 225");
    expectColour(k, 9, 0x0842, "count 225");
    expectColour(k, 10, 0x0421, "count 225");
    expectColour(k, 11, 0x07E1, "count 225");
}

// The fix runs once per frame for titles 4292/4293: outside its scene it clears the title's
// colour-maths state, which other titles keep.
TEST_F(FrameRunner, ColourMathFixTitles) {
    for (const auto& [title, runs] : {std::pair<uint16_t, bool>{4292, true}, {4293, true}, {4291, false}, {4294, false}}) {
        System& sys = load({.titleNumber = title});
        sys.ppu.nTitleMathState = 7;
        sys.runFrame();
        sys.runFrame();
        EXPECT_EQ(sys.ppu.nTitleMathState, runs ? 0 : 7) << "title " << title;
    }
}

// ---- loop choice

TEST_F(FrameRunner, LoopChoice) {
    enum Loop { Plain, Coprocessor7F40, AcceleratorLimited, AcceleratorFull };
    struct Case {
        CartridgeSetup setup;
        Loop loop;
    };
    const Case cases[] = {
        {{.titleNumber = 4252}, AcceleratorLimited},            // the 4252 group's loop
        {{.titleNumber = 4382}, AcceleratorFull},
        {{.titleNumber = 4256}, AcceleratorLimited},            // the 4255 group's loop
        {{.titleNumber = 4259}, AcceleratorLimited},            // the 4258 group's loop
        {{.titleNumber = 4000, .chipKind = 8}, AcceleratorLimited},
        {{.titleNumber = 4382, .chipKind = 4}, Coprocessor7F40},
        {{.titleNumber = 4375}, Coprocessor7F40},
        {{.titleNumber = 4000}, Plain},
    };
    for (const Case& c : cases) {
        System& sys = load(c.setup);
        standins::resetCounters();
        // Released as the main CPU's $2200 write would (it is built held), at NOPs in its I-RAM
        // ended by STP: it moves off $3000 only when a loop runs it.
        sys.kx1.held = 0;
        ASSERT_NE(sys.kx1.iram, nullptr);
        std::fill(sys.kx1.iram, sys.kx1.iram + 16, uint8_t(0xEA));
        sys.kx1.iram[16] = 0xDB;
        sys.kx1.pbr = 0;
        sys.kx1.pc = 0x3000;
        // A program started at bank $01's first word, a halt (the fixture fills the bank with $FF):
        // it stops only when the loop drives the coprocessor.
        auto& coprocessor = sys.coprocessor7F40;
        const std::pair<uint16_t, uint8_t> start[] = {{0x7F49, 0x00}, {0x7F4A, 0x80}, {0x7F4B, 0x01}, {0x7F4F, 0x00}};
        for (auto [address, value] : start) coprocessor.write8(address, value);
        // The accelerator starts far behind: only the full catch-up closes the gap within a frame.
        // Its I-RAM program meets no title group's Wait hook (a Wait catches it up too).
        sys.kx1.cycles = sys.cycles - 1'000'000'000;
        sys.runFrame();
        EXPECT_EQ(sys.frameDone, 0);
        const uint16_t title = c.setup.titleNumber;
        const bool accelerator = sys.kx1.pc != 0x3000;
        const bool caughtUp = sys.kx1.cycles > sys.cycles - 100000;
        EXPECT_EQ(accelerator, c.loop == AcceleratorLimited || c.loop == AcceleratorFull) << "title " << title;
        EXPECT_EQ(coprocessor.busy == 0, c.loop == Coprocessor7F40) << "title " << title;
        if (accelerator) {
            EXPECT_EQ(caughtUp, c.loop == AcceleratorFull) << "title " << title;
        }
    }

    // The hooked loops: the accelerator, far behind, stands at a Wait row of one group with the row's
    // condition met (its flag byte clear). The group's own loop applies the row at every pass: the
    // accelerator stays there and is put at the main CPU's count. The other group's loop and the
    // plain accelerator loop run the code there instead.
    constexpr uint32_t kBusyWait4252 = 0xC0816F;   // I-RAM $00 clear
    constexpr uint32_t kFrameWait4258 = 0x0082D4;  // BW-RAM $72A4 clear
    struct HookCase {
        CartridgeSetup setup;
        uint32_t address;
        bool waits;
    };
    const HookCase hookCases[] = {
        {{.titleNumber = 4252}, kBusyWait4252, true},
        {{.titleNumber = 4259}, kFrameWait4258, true},
        {{.titleNumber = 4252}, kFrameWait4258, false},
        {{.titleNumber = 4259}, kBusyWait4252, false},
        {{.titleNumber = 4000, .chipKind = 8}, kBusyWait4252, false},
        {{.titleNumber = 4000, .chipKind = 8}, kFrameWait4258, false},
    };
    for (const HookCase& c : hookCases) {
        System& sys = load(c.setup);
        SCOPED_TRACE(::testing::Message() << "title " << c.setup.titleNumber << " at " << std::hex << c.address);
        sys.kx1.held = 0;
        ASSERT_NE(sys.kx1.iram, nullptr);
        ASSERT_NE(sys.kx1.bwram, nullptr);
        sys.kx1.iram[0x00] = 0;
        sys.kx1.bwram[0x72A4 & sys.kx1.bwramMask] = 0;
        sys.kx1.pbr = uint16_t(c.address >> 16);
        sys.kx1.pc = uint16_t(c.address);
        sys.kx1.cycles = sys.cycles - 1'000'000'000;
        sys.runFrame();
        const uint32_t at = uint32_t(uint8_t(sys.kx1.pbr)) << 16 | sys.kx1.pc;
        EXPECT_EQ(at == c.address, c.waits);
        if (c.waits) EXPECT_GT(sys.kx1.cycles, sys.cycles - 100000) << "the Wait did not catch it up";
    }
}

// ---- vertical blank once per frame

// Runs the scanline events without instructions until the line is `line`.
void fireEventsToLine(System& sys, int line, int& vblanks) {
    while (sys.currentLine != line) {
        if (sys.cycles < sys.eventTarget) sys.cycles = sys.eventTarget;
        sys.checkEvents();
        if (sys.frameDone) {
            ++vblanks;
            sys.frameDone = 0;
        }
    }
}

// A $2133 write turning overscan on at line 230, after vblank opened at line 225 (an NMI handler's
// write): the frame opens no second vblank (no second NMI, no second flush), and the four frame
// buffers, their pointers and complete flags included, keep every byte until the next frame.
TEST_F(FrameRunner, OverscanTurnedOnDuringVblankOpensNoSecondVblank) {
    struct Row {
        const char* name;
        uint16_t title; // 4294 sets interlace with $2133 bit 0
        uint8_t mode;
        uint8_t interlace;
    };
    const Row rows[] = {{"256-pixel", 4000, 0x01, 0}, {"512-pixel", 4000, 0x05, 0}, {"interlaced", 4294, 0x05, 1}};
    for (const Row& row : rows)
        for (const uint8_t inidisp : {0x0F, 0x80}) {
            SCOPED_TRACE(std::string(row.name) + (inidisp & 0x80 ? ", forced blank" : ""));
            System& sys = load({.titleNumber = row.title});
            sys.write8(0, 0x2105, row.mode);
            sys.write8(0, 0x2133, row.interlace);
            sys.write8(0, 0x212C, 0x01);
            sys.write8(0, 0x2100, inidisp);
            sys.runFrame();
            sys.runFrame();
            ASSERT_EQ(sys.currentLine, 225);
            ASSERT_EQ(sys.nmiEnable, 1) << "each vblank raises an NMI";
            KPPU& k = sys.ppu;
            ASSERT_EQ(k.pCurFrame->bComplete, 1);
            ASSERT_EQ(k.bInterlace, row.interlace);

            int vblanks = 0;
            fireEventsToLine(sys, 230, vblanks);
            const auto bytes = [&k] {
                const auto* p = reinterpret_cast<const uint8_t*>(k.aFrames);
                return std::vector<uint8_t>(p, p + sizeof k.aFrames);
            };
            const std::vector<uint8_t> before = bytes();
            sys.irqSources &= uint8_t(~0x80); // the frame's NMI taken
            sys.interruptFlags &= uint8_t(~0x80);
            sys.write8(0, 0x2133, uint8_t(0x04 | row.interlace));
            ASSERT_EQ(k.nVisibleLines, 239);
            fireEventsToLine(sys, 261, vblanks);

            EXPECT_EQ(vblanks, 0);
            EXPECT_EQ(sys.irqSources & 0x80, 0) << "a second NMI";
            EXPECT_TRUE(bytes() == before) << "a frame buffer changed";
            fireEventsToLine(sys, 240, vblanks);
            EXPECT_EQ(vblanks, 1) << "the next frame opens vblank at line 240";
        }
}

// Vertical blank as the frame latched it, whatever $2133 says meanwhile: $4212, the $4200 rule for
// an NMI switched on late and HDMA follow the frame's count, as NMI and the frame's end do. Overscan
// on at line 230 (after the frame's vertical blank at 225), and off at line 100 (the frame latched
// 239 lines: HDMA runs on and vertical blank opens at line 240).
TEST_F(FrameRunner, VerticalBlankRegistersFollowTheLatchedCount) {
    const auto inVblank = [](System& sys) { return (sys.read8(0, 0x4212) & 0x80) != 0; };
    {
        SCOPED_TRACE("overscan on after vertical blank");
        System& sys = load({.titleNumber = 4000});
        sys.runFrame();
        sys.runFrame();
        ASSERT_EQ(sys.currentLine, 225);
        int vblanks = 0;
        fireEventsToLine(sys, 230, vblanks);
        sys.write8(0, 0x2133, 0x04);
        ASSERT_EQ(sys.ppu.nVisibleLines, 239);
        fireEventsToLine(sys, 231, vblanks);
        EXPECT_TRUE(inVblank(sys)) << "$4212 at line 231";
        // NMI off and on again before $4210 was read, its NMI of this vertical blank taken: raised again.
        sys.irqSources &= uint8_t(~0x80);
        sys.interruptFlags &= uint8_t(~0x80);
        sys.write8(0, 0x4200, 0x00);
        sys.write8(0, 0x4200, 0x80);
        EXPECT_EQ(sys.interruptFlags & 0x80, 0x80) << "the late NMI in the frame's vertical blank";
        EXPECT_EQ(vblanks, 0);
    }
    {
        SCOPED_TRACE("overscan off during the frame");
        System& sys = load({.titleNumber = 4000});
        sys.write8(0, 0x2133, 0x04);
        sys.runFrame();
        sys.runFrame();
        ASSERT_EQ(sys.currentLine, 240);
        // HDMA channel 0: two entries of 127 lines, one byte to $2132 on every line.
        sys.workRam[0x400] = 0xFF;
        sys.workRam[0x400 + 128] = 0xFF;
        sys.workRam[0x400 + 256] = 0x00;
        const std::pair<uint16_t, uint8_t> channel[] = {{0x4300, 0x00}, {0x4301, 0x32}, {0x4302, 0x00},
                                                        {0x4303, 0x04}, {0x4304, 0x7E}, {0x420C, 0x01}};
        for (auto [address, value] : channel) sys.write8(0, address, value);
        int vblanks = 0;
        fireEventsToLine(sys, 100, vblanks);
        ASSERT_EQ(vblanks, 0);
        sys.write8(0, 0x2133, 0x00);
        fireEventsToLine(sys, 226, vblanks);
        const uint8_t counter = sys.dmaChannels[0].lineCounter;
        fireEventsToLine(sys, 230, vblanks);
        EXPECT_EQ(sys.dmaChannels[0].lineCounter, counter - 4) << "HDMA on lines 227-230";
        EXPECT_FALSE(inVblank(sys)) << "$4212 at line 230";
        EXPECT_EQ(vblanks, 0);
        fireEventsToLine(sys, 240, vblanks);
        EXPECT_EQ(vblanks, 1) << "vertical blank at line 240";
    }
}

// ---- the frame ceiling

// A timing state broken in memory, past every reader's check: a frame that cannot reach vertical
// blank ends at the ceiling, and the first such frame says in one line which state is broken. The
// frames after it return too, without a second line.
TEST_F(FrameRunner, BrokenTimingStateEndsTheFrameAtTheCeiling) {
    struct Row {
        const char* what;
        void (*breakIt)(System&);
        const char* named;
    };
    const Row rows[] = {
        {"event target beyond the line", [](System& s) { s.eventTarget = INT32_MAX; }, "eventTarget"},
        {"line end beyond the line", [](System& s) { s.eventPosition[EndOfLine] = INT32_MAX; }, "eventPosition"},
        {"chain without the line end", [](System& s) { s.eventNext[Hdma] = Refresh; }, "eventNext"},
        {"H-IRQ every line at the bottom of the counter",
         [](System& s) {
             s.hIrqPosition = INT32_MIN;
             s.write8(0, 0x4200, 0x90);
         },
         "eventPosition"},
        {"line far from vertical blank", [](System& s) { s.currentLine = -30000; }, "currentLine"},
        {"counter beyond any a machine holds", [](System& s) { s.cycles = 0x7FFFFFF0; }, "cycle counter"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        System& sys = load({.titleNumber = 4000});
        sys.runFrame();
        row.breakIt(sys);
        ::testing::internal::CaptureStdout();
        sys.runFrame();
        const std::string first = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(sys.ceilingReported, 1) << "the frame ended at a limit, not at a vertical blank";
        EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
        EXPECT_EQ(first.rfind("Frame runner: no vertical blank within ", 0), 0u) << first;
        EXPECT_NE(first.find(row.named), std::string::npos) << first;
        ::testing::internal::CaptureStdout();
        for (int frame = 0; frame < 4; ++frame) sys.runFrame();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    }
}

// ---- the event budget

// One general DMA of 16 bytes from work RAM to VRAM on channel 0, written between frames: its
// catch-up runs the events that fell due during the transfer.
void generalDmaBetweenFrames(System& sys) {
    const uint8_t registers[] = {0x01, 0x18, 0x00, 0x00, 0x7E, 0x10, 0x00};
    for (uint16_t i = 0; i < sizeof registers; ++i) sys.write8CPU(uint16_t(0x4300 + i), registers[i]);
    sys.write8CPU(0x420B, 0x01);
}

// Events that fall due again and again without spending a cycle unit never meet the ceiling: a chain in
// memory whose HDMA and H-timer events lead to each other at the line's start (no HDMA channel active,
// the H-timer IRQ off, so neither does anything), the CPU halted (the run loop's passes) or inside a
// general DMA's catch-up. The frame ends at the event budget with one line naming the broken state;
// the frames after it return without a second line.
TEST_F(FrameRunner, EventsThatSpendNoTimeEndTheFrameAtTheBudget) {
    for (const bool dma : {false, true}) {
        SCOPED_TRACE(dma ? "general DMA's catch-up" : "halted CPU");
        System& sys = load({.titleNumber = 4000});
        sys.runFrame();
        sys.hdmaActiveMask = 0;
        sys.hTimerIrqEnable = 0;
        sys.eventNext[Hdma] = HTimer;
        sys.eventNext[HTimer] = Hdma;
        sys.eventPosition[Hdma] = sys.eventPosition[HTimer] = 0;
        sys.eventKind = Hdma;
        sys.eventTarget = 0;
        ::testing::internal::CaptureStdout();
        if (dma)
            generalDmaBetweenFrames(sys);
        else
            sys.halted = 1;
        sys.runFrame();
        const std::string first = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(sys.ceilingReported, 1);
        EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
        EXPECT_EQ(first.rfind("Frame runner: no vertical blank within " + std::to_string(kFrameEventBudget) + " events", 0), 0u)
            << first;
        EXPECT_NE(first.find("eventNext"), std::string::npos) << first;
        ::testing::internal::CaptureStdout();
        for (int frame = 0; frame < 4; ++frame) sys.runFrame();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    }
}

// Two sound timers whose period is 0x80000000 (no $FA-$FC write gives it: set in memory, as no state
// load can), the first due at once: each re-plan lies a period ahead, never at the clock it steps at,
// so the frames end at their vertical blanks, whether the CPU is halted, runs, or starts a general DMA.
TEST_F(FrameRunner, SoundTimersOfAnyPeriodLetTheFramesEnd) {
    enum class Cpu { Halted, Running, RunningThenDma };
    for (const Cpu cpu : {Cpu::Halted, Cpu::Running, Cpu::RunningThenDma}) {
        SCOPED_TRACE(int(cpu));
        System& sys = load({.titleNumber = 4000});
        sys.runFrame();
        SoundCPU& sound = sys.audio.cpu;
        for (const unsigned timer : {0u, 1u}) {
            sound.timers[timer].period = sound.timers[timer].target = 0x80000000u;
            sound.timers[timer].base = sound.timerClock;
        }
        sound.nextTimer = 0;
        sound.timerLines = 0;
        sound.timerOffset = 0;
        sys.halted = cpu == Cpu::Halted;
        const uint32_t frame = sys.frameNumber;
        ::testing::internal::CaptureStdout();
        if (cpu == Cpu::RunningThenDma) generalDmaBetweenFrames(sys);
        for (int n = 0; n < 5; ++n) sys.runFrame();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(sys.frameNumber, frame + 5);
        EXPECT_NE(sound.nextTimer, SoundCPU::kNoTimer) << "the timers still step";
    }
}

// ---- frames that must end

TEST_F(FrameRunner, HaltedCpuStillEndsFrames) {
    System& sys = load({.titleNumber = 4000});
    sys.halted = 1;
    const uint32_t frame = sys.frameNumber;
    sys.runFrame();
    sys.runFrame();
    EXPECT_EQ(sys.frameNumber, frame + 2);
    EXPECT_EQ(sys.halted, 1);
}

TEST_F(FrameRunner, BaseMapWithoutRom) {
    TestConsole bare;
    bare.loadWithoutRom(loadSettingsFor({.titleNumber = 4000}));
    System& sys = bare.system();
    EXPECT_EQ(sys.frameNumber, 1u);
    sys.runFrame();
    EXPECT_EQ(sys.frameNumber, 2u);
}

TEST_F(FrameRunner, EveryTitleNumberPowersOn) {
    std::vector<uint16_t> titles = {0, 1, 4000, 4096, 4427, 4999, 65535};
    for (const TitleRow& row : titleRows()) titles.push_back(row.title);
    for (uint16_t title : titles) {
        TestConsole bare;
        bare.loadWithoutRom(loadSettingsFor({.titleNumber = title}));
        for (int op = 0; op < 256; ++op) ASSERT_NE(CPU::s_opcodeDispatch[op], nullptr) << "title " << title;
        ASSERT_NE(bare.system().stepFunction, nullptr) << "title " << title;
        EXPECT_EQ(bare.system().frameNumber, 1u) << "title " << title;
    }
}

}  // namespace
}  // namespace KMRD::test
