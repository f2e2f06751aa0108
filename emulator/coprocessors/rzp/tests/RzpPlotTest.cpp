// Pixel plotting on the coprocessor alone: the span, the writer choice and the colour rule as one
// table of cases; when the writer is chosen and what a stop leaves; a span pending between slices;
// the layout key; the plot mode after a restore; screens that reach past the RAM's end; and the
// reference image, every depth, height, layout and plot option compared pixel by pixel with a model
// of the colour rule and the patterns. Pixels are read back with the tests' own decoder (RzpScreen).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/coprocessors/rzp/tests/RzpEmitter.h"
#include "emulator/coprocessors/rzp/tests/RzpMachine.h"
#include "emulator/coprocessors/rzp/tests/RzpScreen.h"
#include "emulator/cpu/System.h"

namespace KMRD::test {
namespace {

constexpr uint8_t kPlotGranted = 0x18;  // $303A: ROM and RAM granted
constexpr uint32_t kPlotRam = RZP::kRamBytes;

// Program pieces: R0 carries colours and options, R1 and R2 the pixel.
void emitAt(RzpEmitter& e, int x, int y) { e.loadWordImmediate(1, uint16_t(x)).loadWordImmediate(2, uint16_t(y)); }
void emitOption(RzpEmitter& e, int value) { e.loadWordImmediate(0, uint16_t(value)).from(0).plotOption(); }
void emitColour(RzpEmitter& e, int value) { e.loadWordImmediate(0, uint16_t(value)).from(0).colour(); }
void emitPlots(RzpEmitter& e, int n) {
    for (int i = 0; i < n; ++i) e.plot();
}
// A branch to itself: the program goes on without a stop, so a pending span stays pending.
void emitSpin(RzpEmitter& e) { e.branch(RzpCondition::Always, int8_t(-2)).nop(); }

// The screen registers, then the program at bank 0, $0000, entered as if running.
void placePlotProgram(RzpMachine& m, uint8_t mode, uint8_t base, const RzpEmitter& program) {
    g_rzp.regs[0x3A] = uint8_t(kPlotGranted | mode);
    g_rzp.regs[0x38] = base;
    m.put(0x00, 0x0000, program.bytes());
    m.enter(0x00, 0x0000);
}

// The decoder's screen for the registers (the object layout when mode bits 2 and 5 are both set).
RzpScreen screenOf(uint8_t mode, uint8_t base) {
    return {uint32_t(mode & 3), uint32_t((mode >> 2 & 1) | (mode >> 4 & 2)), base};
}

int32_t position(int x, int y) { return y << 16 | x; }

// ---------------------------------------------------------------- edge cases

struct PlotPixel {
    uint32_t x, y, value;
};

struct PlotEdgeCase {
    const char* what;
    uint8_t mode;  // $303A depth and height bits
    std::function<void(RzpEmitter&)> program;
    std::vector<PlotPixel> pixels = {};  // decoded after the run; the RAM starts as all ones
    std::optional<std::pair<int32_t, int32_t>> span = {};  // spanStart, spanEnd after the run
    int colour = -1;           // the colour byte of plotFlags after the run
    bool untouched = false;    // the whole RAM is still all ones
    std::function<void(uint8_t*)> setRam = nullptr;
    int read = -1;             // R3 after the run (a read pixel)
};

// x0, x0 + 1, ... on row y.
std::vector<PlotPixel> rowOf(uint32_t y, uint32_t x0, const std::vector<uint32_t>& values) {
    std::vector<PlotPixel> pixels;
    for (size_t i = 0; i < values.size(); ++i) pixels.push_back({uint32_t(x0 + i), y, values[i]});
    return pixels;
}

TEST(RzpPlot, EdgeCases) {
    const std::vector<PlotEdgeCase> cases = {
        {.what = "plots at 10, 11 and 12 on row 5 are drawn when 20 starts a new span, which stays pending",
         .mode = 1,
         .program = [](RzpEmitter& e) {
             emitOption(e, 0), emitColour(e, 5), emitAt(e, 10, 5), emitPlots(e, 3);
             emitAt(e, 20, 5), emitPlots(e, 1), emitSpin(e);
         },
         .pixels = [] {
             std::vector<PlotPixel> p = rowOf(5, 9, {15, 5, 5, 5, 15});
             p.push_back({20, 5, 15});
             return p;
         }(),
         .span = std::pair{position(20, 5), position(20, 5)}},
        {.what = "x 255 then x 0 (R1 went on to 256) are two spans",
         .mode = 1,
         .program = [](RzpEmitter& e) { emitOption(e, 0), emitColour(e, 5), emitAt(e, 255, 5), emitPlots(e, 2), emitSpin(e); },
         .pixels = {{254, 5, 15}, {255, 5, 5}, {0, 5, 15}},
         .span = std::pair{position(0, 5), position(0, 5)}},
        {.what = "depth 1, colour $00, option 0 draws nothing",
         .mode = 1,
         .program = [](RzpEmitter& e) { emitOption(e, 0), emitColour(e, 0), emitAt(e, 30, 6), emitPlots(e, 4), e.stop(); },
         .untouched = true},
        {.what = "depth 1, colour $00, option bit 0 draws colour 0",
         .mode = 1,
         .program = [](RzpEmitter& e) { emitOption(e, 1), emitColour(e, 0), emitAt(e, 30, 6), emitPlots(e, 4), e.stop(); },
         .pixels = rowOf(6, 29, {15, 0, 0, 0, 0, 15})},
        {.what = "colour $30 dithered on an even row: only odd pixels, with 3",
         .mode = 1,
         .program = [](RzpEmitter& e) { emitOption(e, 2), emitColour(e, 0x30), emitAt(e, 39, 8), emitPlots(e, 6), e.stop(); },
         .pixels = rowOf(8, 38, {15, 3, 15, 3, 15, 3, 15, 15})},
        {.what = "colour $30 dithered on an odd row: only even pixels, with 3",
         .mode = 1,
         .program = [](RzpEmitter& e) { emitOption(e, 2), emitColour(e, 0x30), emitAt(e, 37, 9), emitPlots(e, 6), e.stop(); },
         .pixels = rowOf(9, 36, {15, 15, 3, 15, 3, 15, 3, 15})},
        {.what = "depth 3, option bit 3, colour $F0 draws nothing",
         .mode = 3,
         .program = [](RzpEmitter& e) { emitOption(e, 8), emitColour(e, 0xF0), emitAt(e, 3, 3), emitPlots(e, 3), e.stop(); },
         .untouched = true},
        {.what = "depth 3, option bit 3 clear, colour $F0 draws $F0",
         .mode = 3,
         .program = [](RzpEmitter& e) { emitOption(e, 0), emitColour(e, 0xF0), emitAt(e, 3, 3), emitPlots(e, 3), e.stop(); },
         .pixels = rowOf(3, 2, {0xFF, 0xF0, 0xF0, 0xF0, 0xFF})},
        {.what = "option bit 2: old colour $A5 and source $3C give $A3",
         .mode = 1,
         .program = [](RzpEmitter& e) { emitOption(e, 0), emitColour(e, 0xA5), emitOption(e, 4), emitColour(e, 0x3C), emitSpin(e); },
         .colour = 0xA3},
        {.what = "option bit 3: old colour $A5 and source $3C give $AC",
         .mode = 1,
         .program = [](RzpEmitter& e) { emitOption(e, 0), emitColour(e, 0xA5), emitOption(e, 8), emitColour(e, 0x3C), emitSpin(e); },
         .colour = 0xAC},
        {.what = "mode bits 2 and 5 choose the object layout, 256 high, with option bit 4 clear",
         .mode = 0x25,
         .program = [](RzpEmitter& e) { emitOption(e, 0), emitColour(e, 7), emitAt(e, 130, 200), emitPlots(e, 2), e.stop(); },
         .pixels = rowOf(200, 129, {15, 7, 7, 15})},
        {.what = "rows at and beyond the height draw nothing",
         .mode = 1,
         .program = [](RzpEmitter& e) {
             emitOption(e, 1), emitColour(e, 5), emitAt(e, 5, 128), emitPlots(e, 3), emitAt(e, 250, 200), emitPlots(e, 2);
             e.stop();
         },
         .untouched = true},
        // (250, 130) on the 128-high screen: column 31's offset 31 x 128 x 4 = 15872, row 16's base
        // 16 x 32 = 512, + 2 x 2: byte 16388, just past the 16 KiB screen; bit 7 - 2 = 5.
        {.what = "read pixel beyond the height reads the RAM past the screen",
         .mode = 1,
         .program = [](RzpEmitter& e) { emitAt(e, 250, 130), e.to(3).readPixel(), e.stop(); },
         .setRam = [](uint8_t* ram) { ram[16388] = 0x20, ram[16389] = 0xDF, ram[16404] = 0x20, ram[16405] = 0xDF; },
         .read = 5},
        {.what = "depth 2 writes four planes into tiles 64 bytes apart",
         .mode = 2,
         .program = [](RzpEmitter& e) { emitOption(e, 0), emitColour(e, 0x0B), emitAt(e, 8, 1), emitPlots(e, 1), e.stop(); },
         .pixels = rowOf(1, 7, {0xFF, 0xFB, 0xFF})},
    };
    for (const PlotEdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        RzpMachine m;
        std::fill(m.ram(), m.ram() + kPlotRam, 0xFF);
        if (c.setRam) c.setRam(m.ram());
        const std::vector<uint8_t> before(m.ram(), m.ram() + kPlotRam);
        RzpEmitter e;
        c.program(e);
        placePlotProgram(m, c.mode, 0, e);
        m.slicesToStop(4096, 1);
        const RzpScreen screen = screenOf(c.mode, 0);
        for (const PlotPixel& p : c.pixels)
            EXPECT_EQ(screen.pixel(m.ram(), p.x, p.y), p.value) << "pixel (" << p.x << ", " << p.y << ")";
        if (c.span) {
            EXPECT_EQ(g_rzp.spanStart, c.span->first);
            EXPECT_EQ(g_rzp.spanEnd, c.span->second);
        }
        if (c.colour >= 0) {
            EXPECT_EQ(g_rzp.plotFlags >> 16 & 0xFF, uint32_t(c.colour));
        }
        if (c.untouched) {
            EXPECT_TRUE(std::equal(before.begin(), before.end(), m.ram())) << "the RAM changed";
        }
        if (c.read >= 0) {
            EXPECT_EQ(m.reg(3), c.read);
        }
    }
}

// ---------------------------------------------------------------- writer choice and stop

// The writer is chosen when the colour word changes, not when a colour repeats it; a stop keeps the
// writer, and the stale marker it leaves makes the next colour choose again. Between steps the
// writer is set to one the choice never makes at depth 1, so a choice shows as its replacement.
TEST(RzpPlot, WriterChosenWhenTheColourWordChanges) {
    RzpMachine m;
    RzpEmitter e;
    e.loadWordImmediate(0, 5);
    e.from(0).colour();
    e.from(0).colour();
    e.stop();
    const uint16_t restart = e.here();
    e.from(0).colour();
    e.stop();
    placePlotProgram(m, 1, 0, e);
    const RZP::PixelWriter marker = &RZP::plotSpan2bpp;

    g_rzp.run(3);
    EXPECT_TRUE(g_rzp.pixelWriter == &RZP::plotSpan4bpp) << "the first colour chooses";
    g_rzp.pixelWriter = marker;
    g_rzp.run(2);
    EXPECT_TRUE(g_rzp.pixelWriter == marker) << "the same colour again does not choose";
    g_rzp.run(1);
    EXPECT_FALSE(m.running());
    EXPECT_TRUE(g_rzp.pixelWriter == marker) << "the stop keeps the writer";
    EXPECT_EQ(g_rzp.plotFlags, RZP::kStaleMarker);
    m.enter(0x00, restart);
    g_rzp.run(2);
    EXPECT_TRUE(g_rzp.pixelWriter == &RZP::plotSpan4bpp) << "the same colour after a stop chooses";
}

// After a stop the plot option is 0 to the colour rule (no high nibble taken) and to the table key
// (no object layout): colour $3C plots 12 at (8, 8) of the normal 128-high screen.
TEST(RzpPlot, StopForgetsThePlotOption) {
    RzpMachine m;
    std::fill(m.ram(), m.ram() + kPlotRam, 0xFF);
    RzpEmitter e;
    emitOption(e, 0x14), emitColour(e, 0xA5), e.stop();
    const uint16_t restart = e.here();
    emitColour(e, 0x3C), emitAt(e, 8, 8), emitPlots(e, 1), e.stop();
    placePlotProgram(m, 1, 0, e);
    ASSERT_TRUE(m.slicesToStop(4096, 1));
    EXPECT_EQ(g_rzp.screenHeight, 256) << "option bit 4 chose the object layout";
    m.enter(0x00, restart);
    ASSERT_TRUE(m.slicesToStop(4096, 1));
    EXPECT_EQ(g_rzp.screenHeight, 128);
    EXPECT_EQ(screenOf(1, 0).pixel(m.ram(), 8, 8), 0xCu);
}

// ---------------------------------------------------------------- between slices

// A slice that ends right after three plots leaves them pending, unseen in the RAM. The main CPU
// then moves the screen; the next slice's colour draws the span with the new tables.
TEST(RzpPlot, SpanPendingBetweenSlicesIsDrawnByTheNextFlush) {
    RzpMachine m;
    std::fill(m.ram(), m.ram() + kPlotRam, 0xFF);
    RzpEmitter e;
    emitOption(e, 0), emitColour(e, 5), emitAt(e, 10, 3), emitPlots(e, 3);  // 4 + 3 + 2 + 3 steps
    emitColour(e, 6), e.stop();
    placePlotProgram(m, 1, 0, e);
    g_rzp.budget = 12;
    g_rzp.runSlice();
    EXPECT_EQ(g_rzp.spanStart, position(10, 3));
    EXPECT_EQ(g_rzp.spanEnd, position(12, 3));
    EXPECT_TRUE(std::all_of(m.ram(), m.ram() + kPlotRam, [](uint8_t b) { return b == 0xFF; })) << "drawn too early";

    g_rzp.writeRegister(0x3038, 8);
    ASSERT_TRUE(m.slicesToStop(4096, 1));
    for (uint32_t x = 10; x <= 12; ++x) {
        EXPECT_EQ(screenOf(1, 8).pixel(m.ram(), x, 3), 5u) << x;
        EXPECT_EQ(screenOf(1, 0).pixel(m.ram(), x, 3), 15u) << x;
    }
}

// Screen base 64 with height index 0 and base 0 with index 1 are different layouts: the second
// start after the first must draw with tables of its own.
TEST(RzpPlot, LayoutKeyTellsScreenBaseFromHeight) {
    RzpMachine m;
    std::fill(m.ram(), m.ram() + kPlotRam, 0xFF);
    RzpEmitter e;
    emitOption(e, 0), emitColour(e, 5), emitAt(e, 8, 8), emitPlots(e, 1), e.stop();
    placePlotProgram(m, 1, 64, e);
    ASSERT_TRUE(m.slicesToStop(4096, 1));
    EXPECT_EQ(screenOf(1, 64).pixel(m.ram(), 8, 8), 5u);
    placePlotProgram(m, 1 | 4, 0, e);
    ASSERT_TRUE(m.slicesToStop(4096, 1));
    EXPECT_EQ(screenOf(1 | 4, 0).pixel(m.ram(), 8, 8), 5u);
}

// ---------------------------------------------------------------- restore

// The machine's QuickSave block with these screen registers and plot fields, read back over a
// reset machine whose writer draws nothing (as one that never chose a writer) and whose bit patterns
// and low-nibble flag are the opposite of what they were, so that only the restore can set them.
void restorePlotState(uint8_t mode, uint8_t base, uint32_t plotFlags, int32_t spanStart, int32_t spanEnd) {
    g_rzp.regs[0x3A] = uint8_t(kPlotGranted | mode);
    g_rzp.regs[0x38] = base;
    g_rzp.plotFlags = plotFlags;
    g_rzp.spanStart = spanStart;
    g_rzp.spanEnd = spanEnd;
    std::vector<uint8_t> block(RZP::kStateBlockBytes);
    g_rzp.writeStateBlock(block.data());
    g_rzp.reset();
    g_rzp.pixelWriter = &RZP::plotNothing;
    for (uint8_t& byte : g_rzp.patternA) byte = uint8_t(~byte);
    for (uint8_t& byte : g_rzp.patternB) byte = uint8_t(~byte);
    g_rzp.lowNibbleZero = g_rzp.lowNibbleZero ? 0 : 1;
    g_rzp.readStateBlock(block.data());
}

// The writer, its bit patterns and the low-nibble flag: what the plot mode is.
struct PlotMode {
    RZP::PixelWriter writer;
    std::vector<uint8_t> patterns;
    uint8_t lowNibbleZero;
};

PlotMode plotModeNow() {
    std::vector<uint8_t> patterns(std::begin(g_rzp.patternA), std::end(g_rzp.patternA));
    patterns.insert(patterns.end(), std::begin(g_rzp.patternB), std::end(g_rzp.patternB));
    return {g_rzp.pixelWriter, patterns, g_rzp.lowNibbleZero};
}

// The plot mode a colour or option instruction chooses for these registers and plot flags.
PlotMode chosenPlotMode(uint8_t mode, uint32_t plotFlags) {
    g_rzp.regs[0x3A] = uint8_t(kPlotGranted | mode);
    g_rzp.plotFlags = plotFlags;
    g_rzp.updatePlotMode();
    return plotModeNow();
}

// A restore re-derives the writer from the restored plot flags: the pending span is drawn by the
// stop with colour 5 although no colour instruction ran. For any restored flags on any depth and
// layout the writer and its patterns are the ones the machine had chosen for them, and the span (a
// whole row) stays inside the RAM on any screen.
TEST(RzpPlot, RestoreRederivesThePlotMode) {
    const uint8_t fitted = System::s_load.graphicsCoprocessorFitted;
    System::s_load.graphicsCoprocessorFitted = 1;
    RzpEmitter stop;
    stop.stop();
    {
        RzpMachine m;
        std::fill(m.ram(), m.ram() + kPlotRam, 0xFF);
        restorePlotState(1, 0, 0x00050000, position(10, 4), position(11, 4));
        placePlotProgram(m, 1, 0, stop);
        ASSERT_TRUE(m.slicesToStop(16, 1));
        EXPECT_EQ(screenOf(1, 0).pixel(m.ram(), 10, 4), 5u);
        EXPECT_EQ(screenOf(1, 0).pixel(m.ram(), 11, 4), 5u);
        EXPECT_EQ(screenOf(1, 0).pixel(m.ram(), 12, 4), 15u);
    }
    std::vector<uint32_t> flags = {0xFFFFFFFF, 0x7FFFFFFF, 0x80FF00FF, 0x00FF00FF, 0x0F0F0F0F, 0xF0F0F0F0,
                                   0x00000002, 0x80000002, 0x8000000A, 0x00F00002, 0x000F0002, 0x7F000000};
    uint32_t seed = 12345;
    for (int i = 0; i < 52; ++i) flags.push_back(seed = seed * 1664525u + 1013904223u);
    for (const uint32_t f : flags) {
        for (const uint8_t mode : {0x00, 0x01, 0x02, 0x03, 0x24, 0x25, 0x26, 0x27}) {
            SCOPED_TRACE(::testing::Message() << std::hex << "flags " << f << " mode " << int(mode));
            RzpMachine m;
            const PlotMode chosen = chosenPlotMode(mode, f);
            restorePlotState(mode, 0xFF, f, position(0, 255), position(255, 255));
            EXPECT_EQ(g_rzp.plotFlags, f);
            const PlotMode restored = plotModeNow();
            EXPECT_TRUE(restored.writer == chosen.writer) << "another writer than the machine chose";
            EXPECT_EQ(restored.patterns, chosen.patterns);
            EXPECT_EQ(restored.lowNibbleZero, chosen.lowNibbleZero);
            placePlotProgram(m, mode, 0xFF, stop);
            EXPECT_TRUE(m.slicesToStop(16, 1));
        }
    }
    System::s_load.graphicsCoprocessorFitted = fitted;
}

// ---------------------------------------------------------------- screens past the RAM

// Every row of a 256-high screen at 127 KiB and at 255 KiB (the register's last value), then a
// read of (255, 255): the addresses wrap inside the 128 KiB, so every pixel reads back as drawn
// and nothing outside the RAM is touched (the sanitizer build watches).
TEST(RzpPlot, ScreensPastTheRamWrapInside) {
    for (const uint8_t base : {uint8_t(127), uint8_t(0xFF)}) {
        for (uint8_t depth = 0; depth < 4; ++depth) {
            SCOPED_TRACE(::testing::Message() << "base " << int(base) << ", depth " << int(depth));
            RzpMachine m;
            RzpEmitter e;
            RzpEmitter::Label row;
            emitOption(e, 1), emitColour(e, 0x5A);
            e.loadWordImmediate(2, 0).loadWordImmediate(10, 256);
            e.bind(row);
            e.loadWordImmediate(1, 0).loadWordImmediate(12, 256);
            e.loadWordImmediate(13, uint16_t(e.here() + 3));
            e.loop().plot();
            e.increment(2).decrement(10);
            e.branch(RzpCondition::NotZero, row).nop();
            emitAt(e, 255, 255), e.to(3).readPixel(), e.stop();
            const uint8_t mode = uint8_t(0x24 | depth);
            placePlotProgram(m, mode, base, e);
            ASSERT_TRUE(m.slicesToStop(1 << 20, 1));
            const RzpScreen screen = screenOf(mode, base);
            const uint32_t drawn = depth == 0 ? 0x2 : depth == 3 ? 0x5A : 0xA;
            int wrong = 0;
            for (uint32_t y = 0; y < 256; ++y)
                for (uint32_t x = 0; x < 256; ++x)
                    if (screen.pixel(m.ram(), x, y) != drawn && ++wrong <= 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(m.reg(3), drawn);
        }
    }
}

// ---------------------------------------------------------------- reference image

// A script in ROM bank $40 drives the program: entries of a count, x, y and a value; count 0 makes
// the value the plot option, otherwise the value is the colour (colour from ROM) of `count` plots
// from (x, y).
struct RzpScriptEntry {
    uint8_t count, x, y, value;
};

// Diagonal bands 8 pixels wide (boundaries where x + y is a multiple of 8) using every colour
// within the first 64 rows, then a dithered rectangle of four colours (one nibble zero, the other,
// both, neither) and a rectangle with colour 0 drawn only as the option's bit 0 says.
std::vector<RzpScriptEntry> referenceScript(uint32_t option) {
    std::vector<RzpScriptEntry> script;
    script.push_back({0, 0, 0, uint8_t(option)});
    for (uint32_t y = 0; y < 256; ++y) {
        for (uint32_t x = 0; x < 256;) {
            const uint32_t end = std::min(255u, x + 7 - ((x + y) & 7));
            const uint32_t colour = (((x + y) >> 3) + 8 * ((y >> 1) & 31)) & 255;
            script.push_back({uint8_t(end - x + 1), uint8_t(x), uint8_t(y), uint8_t(colour)});
            x = end + 1;
        }
    }
    script.push_back({0, 0, 0, uint8_t(option | 2)});
    const uint8_t dithered[4] = {0x30, 0x05, 0xA7, 0x00};
    for (uint32_t y = 9; y <= 40; ++y) script.push_back({88, 13, uint8_t(y), dithered[(y - 9) / 8]});
    script.push_back({0, 0, 0, uint8_t(option & ~3u)});
    for (uint32_t y = 100; y <= 130; ++y) script.push_back({51, 150, uint8_t(y), uint8_t(y < 116 ? 0xF0 : 0x00)});
    return script;
}

// Walks the script: R9 entries from R14 = 0.
RzpEmitter referenceProgram(uint16_t entries) {
    RzpEmitter e;
    RzpEmitter::Label entry, optionEntry, next;
    e.loadWordImmediate(14, 0).loadWordImmediate(9, entries);
    e.bind(entry);
    e.to(12).romByte().increment(14);
    e.to(1).romByte().increment(14);
    e.to(2).romByte().increment(14);
    e.moveWithFlags(12, 12);
    e.branch(RzpCondition::Zero, optionEntry).nop();
    e.colourFromRom().increment(14);
    e.loadWordImmediate(13, uint16_t(e.here() + 3));
    e.loop().plot();  // the plot is the loop's delay slot: one per pass
    e.branch(RzpCondition::Always, next).nop();
    e.bind(optionEntry);
    e.to(0).romByte().increment(14);
    e.from(0).plotOption();
    e.bind(next);
    e.decrement(9);
    e.branch(RzpCondition::NotZero, entry).nop();
    e.stop();
    return e;
}

// The colour rule on a model of the plot flags.
uint32_t modelColourRule(uint32_t flags, uint32_t v) {
    if (flags & 0x04) v = (flags >> 16 & 0xF0) | v >> 4;
    return (flags & 0x08) ? (flags & ~0xFF0F0000u) | (v & 0x0F) << 16 : (flags & 0xFFFF) | v << 16;
}

// The pixel after a plot at (x, y), from the old one: eight planes take the whole colour unless it
// is transparent; otherwise the low nibble, or with dither the nibble of the pixel's phase (low
// when x + y is even), drawn when not zero or when option bit 0 asks, into two or four planes.
uint32_t modelPixel(uint32_t old, uint32_t flags, uint32_t depth, uint32_t x, uint32_t y) {
    const uint32_t c = flags >> 16 & 0xFF, option = flags & 0xFF;
    if (depth == 3) return (option & 1) || (c & ((option & 8) ? 0x0F : 0xFF)) ? c : old;
    const uint32_t planes = depth == 0 ? 0x3 : 0xF;
    const uint32_t nibble = (option & 2) && ((x + y) & 1) ? c >> 4 : c & 0x0F;
    if (!(option & 1) && nibble == 0) return old;
    return (old & ~planes) | (nibble & planes);
}

// Every depth x height index x layout (normal, or object by option bit 4) x option bits 0-3, on a
// RAM of noise and a screen base that varies: every pixel of the screen against the model and every
// RAM byte outside it unchanged.
TEST(RzpPlot, ReferenceImage) {
    RzpMachine m;
    int failedCases = 0, caseIndex = 0;
    uint32_t noise = 1;
    for (uint32_t depth = 0; depth < 4; ++depth) {
        for (uint32_t height = 0; height < 4; ++height) {
            for (const bool object : {false, true}) {
                for (uint32_t bits = 0; bits < 16; ++bits, ++caseIndex) {
                    const uint32_t option = bits | (object ? 0x10 : 0);
                    const uint8_t mode = uint8_t(depth | (height & 1) << 2 | (height & 2) << 4);
                    RzpScreen screen{depth, object ? 3 : height, 0};
                    const uint32_t lastBase = (kPlotRam - screen.bytes()) / 1024;
                    screen.base = uint32_t(caseIndex * 37) % (lastBase + 1);
                    std::ostringstream what;
                    what << "depth " << depth << ", height index " << height << (object ? ", object" : "")
                         << ", option $" << std::hex << option << ", base " << std::dec << screen.base;
                    SCOPED_TRACE(what.str());

                    for (uint32_t i = 0; i < kPlotRam; ++i) m.ram()[i] = uint8_t((noise = noise * 1103515245u + 12345u) >> 16);
                    const std::vector<uint8_t> before(m.ram(), m.ram() + kPlotRam);
                    const std::vector<RzpScriptEntry> script = referenceScript(option);
                    std::vector<uint8_t> bytes;
                    for (const RzpScriptEntry& s : script) bytes.insert(bytes.end(), {s.count, s.x, s.y, s.value});
                    g_rzp.reset();
                    g_rzp.regs[0x36] = 0x40;
                    m.put(0x40, 0x0000, bytes);
                    placePlotProgram(m, mode, uint8_t(screen.base), referenceProgram(uint16_t(script.size())));
                    ASSERT_TRUE(m.slicesToStop(1 << 22, 1));

                    std::vector<uint32_t> expected(256 * 256);
                    for (uint32_t y = 0; y < screen.rows(); ++y)
                        for (uint32_t x = 0; x < 256; ++x) expected[y * 256 + x] = screen.pixel(before.data(), x, y);
                    uint32_t flags = RZP::kStaleMarker;
                    for (const RzpScriptEntry& s : script) {
                        if (s.count == 0) {
                            flags = (flags & 0x7FFF0000u) | s.value;
                            continue;
                        }
                        flags = modelColourRule(flags, s.value);
                        if (s.y >= screen.rows()) continue;
                        for (uint32_t x = s.x; x < uint32_t(s.x + s.count); ++x) {
                            uint32_t& pixel = expected[s.y * 256u + x];
                            pixel = modelPixel(pixel, flags, depth, x, s.y);
                        }
                    }

                    int wrong = 0;
                    for (uint32_t y = 0; y < screen.rows(); ++y) {
                        for (uint32_t x = 0; x < 256; ++x) {
                            const uint32_t actual = screen.pixel(m.ram(), x, y);
                            if (actual != expected[y * 256 + x] && ++wrong <= 3)
                                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is $" << std::hex << actual
                                              << " instead of $" << expected[y * 256 + x];
                        }
                    }
                    const uint32_t start = screen.base * 1024, end = start + screen.bytes();
                    for (uint32_t i = 0; i < kPlotRam; ++i) {
                        if ((i < start || i >= end) && m.ram()[i] != before[i] && ++wrong <= 3)
                            ADD_FAILURE() << "RAM byte " << i << " outside the screen changed";
                    }
                    if (wrong != 0 && ++failedCases >= 8) FAIL() << "giving up after 8 failing cases";
                }
            }
        }
    }
    EXPECT_EQ(failedCases, 0);
}

}  // namespace
}  // namespace KMRD::test
