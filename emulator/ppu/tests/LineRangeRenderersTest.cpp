// Line-range renderers 1-3 and the compositor: hand-worked compositing cases, the interlace line
// doubling, the counters on bad calls, and whole frames against the slow reference model.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"
#include "emulator/ppu/tests/ReferenceRenderer.h"

namespace KMRD::test {
namespace {

// Packs 5-bit channels with red in bits 0-4, green in bits 5-9 and blue in bits 10-14, leaving bit
// 15 (the marker the cases test) clear. For example, rgb15(1, 2, 3) is 1 | 2 << 5 | 3 << 10 =
// 0x0C41. Channels must stay within 0-31, or they spill into the next field.
uint16_t rgb15(int r, int g, int b) { return static_cast<uint16_t>(r | g << 5 | b << 10); }

// ---- Compositing

struct ComposeSetup {
    // factor 1 gives 256-entry lines and factor 2 gives 512-entry lines. subSpans are inclusive
    // first/last pairs, with {255, 0} used as the empty-span marker. mathHalf goes whole into
    // nMathHalf and its bit 0 into bMathHalf; the cases use 1 to average, 2 to subtract and 3 to
    // subtract and halve. fixedWritten fills CGRAM entry 256.
    int factor = 1;
    std::vector<std::pair<int, int>> subSpans{{0, 255}};
    bool subNeeded = true;
    int mathHalf = 0;
    uint16_t fixedWritten = 0;
    uint8_t mathLayers = 0x01;
    uint16_t backdrop = 0x8000 | 5, backdropFlag = 0x8000;
};

struct ComposeCase {
    std::string what;
    ComposeSetup setup;
    std::function<void(std::vector<uint16_t>&, std::vector<uint16_t>&)> fill;
    std::function<void(const std::vector<uint16_t>&)> check;
};

// Builds 512-entry lines with the sub line pre-marked 0x8000 and lets the case fill them. It then
// copies the setup into the record, composes one line and checks how far both output pointers
// moved. The main line is returned for the case's check.
std::vector<uint16_t> compose(KPPU& k, const ComposeCase& c) {
    const ComposeSetup& s = c.setup;
    std::vector<uint16_t> main(512, 0), sub(512, 0x8000);
    c.fill(main, sub);
    k.nRenderState = static_cast<uint8_t>(s.factor);
    // With factor 2 the line pointer steps back a whole 512-entry row, so the main pointer is
    // expected to end 512 entries before where it started.
    k.nLineStep = s.factor == 1 ? 256 : -512;
    uint8_t* w = k.subScreen.aColourWindow;
    // The colour window holds the span count in byte 1 and the spans as pairs from byte 2 on. For
    // example, {{2, 3}, {6, 6}} gives count 2 followed by bytes 2, 3, 6 and 6.
    w[1] = static_cast<uint8_t>(s.subSpans.size());
    for (size_t i = 0; i < s.subSpans.size(); ++i) w[2 + 2 * i] = uint8_t(s.subSpans[i].first), w[3 + 2 * i] = uint8_t(s.subSpans[i].second);
    k.bSubScreenNeeded = s.subNeeded ? 1 : 0;
    k.nMathHalf = static_cast<uint8_t>(s.mathHalf);
    k.bMathHalf = s.mathHalf & 1;
    k.nMathLayers = s.mathLayers;
    k.nBackdrop = s.backdrop;
    k.nBackdropFlag = s.backdropFlag;
    // The fixed colour sits at index 256 in three forms: as written, with bit 15 cleared in
    // aCgramMath, and with bit 15 set in aCgramNoMath.
    k.aCgram[256] = s.fixedWritten;
    k.aCgramMath[256] = s.fixedWritten & 0x7FFF;
    k.aCgramNoMath[256] = s.fixedWritten | 0x8000;
    k.mainScreen.pOut = main.data();
    k.subScreen.pOut = sub.data();
    KPPU::composeLines(k, 1);
    // The main pointer moves by nLineStep, which is 256 or -512, while the sub pointer always
    // moves forward by the line width of 256 or 512.
    EXPECT_EQ(k.mainScreen.pOut, main.data() + k.nLineStep);
    EXPECT_EQ(k.subScreen.pOut, sub.data() + 256 * s.factor);
    return main;
}

// Each case holds a setup, a fill of both lines and a hand-worked check. After the check, the same
// input goes through referenceCompose and must match every entry of the line.
TEST(Compositing, Cases) {
    const std::vector<ComposeCase> cases = {
        {"the empty span marker: nothing processed, everything marked",
         {.subSpans = {{255, 0}}},
         [](std::vector<uint16_t>& m, std::vector<uint16_t>& s) {
             // With the span {255, 0} the first x is above the last, so no entry is composed. Each
             // main entry only gains the 0x8000 marker.
             std::fill(m.begin(), m.end(), rgb15(1, 2, 3));
             std::fill(s.begin(), s.end(), 0x8000 | rgb15(4, 4, 4));
         },
         [](const std::vector<uint16_t>& m) {
             for (int i = 0; i < 256; ++i) ASSERT_EQ(m[i], 0x8000 | rgb15(1, 2, 3)) << i;
         }},
        {"span {0, 255}: nothing marked, every entry without marker processed",
         {},
         [](std::vector<uint16_t>& m, std::vector<uint16_t>& s) {
             std::fill(m.begin(), m.end(), rgb15(1, 2, 3));
             m[7] = 0x8000 | rgb15(9, 9, 9);
             std::fill(s.begin(), s.end(), 0x8000 | rgb15(4, 4, 4));
         },
         [](const std::vector<uint16_t>& m) {
             // Unmarked entries get the sum (1,2,3) + (4,4,4) = (5,6,7), now marked. Entry 7
             // already carried the marker, so it keeps its own colour. Entry 256 lies past the
             // 256-entry line and is not touched.
             EXPECT_EQ(m[0], 0x8000 | rgb15(5, 6, 7));
             EXPECT_EQ(m[255], 0x8000 | rgb15(5, 6, 7));
             EXPECT_EQ(m[7], 0x8000 | rgb15(9, 9, 9)) << "a final entry stays";
             EXPECT_EQ(m[256], rgb15(1, 2, 3)) << "past the line";
         }},
        {"hi-res span {10, 10} processes entries 20-21; marking resumes at 22",
         {.factor = 2, .subSpans = {{10, 10}}},
         [](std::vector<uint16_t>& m, std::vector<uint16_t>& s) {
             // At factor 2, span x 10 covers entries 2x = 20 and 2x + 1 = 21. Those two entries
             // get (1,1,1) + (2,2,2) = (3,3,3), and every other entry is only marked.
             std::fill(m.begin(), m.end(), rgb15(1, 1, 1));
             std::fill(s.begin(), s.end(), 0x8000 | rgb15(2, 2, 2));
         },
         [](const std::vector<uint16_t>& m) {
             const uint16_t marked = 0x8000 | rgb15(1, 1, 1), added = 0x8000 | rgb15(3, 3, 3);
             EXPECT_EQ(m[19], marked);
             EXPECT_EQ(m[20], added);
             EXPECT_EQ(m[21], added);
             EXPECT_EQ(m[22], marked);
             EXPECT_EQ(m[511], marked);
         }},
        {"addColours saturations: blue 31+31, red 20+20, green 16+15",
         {},
         [](std::vector<uint16_t>& m, std::vector<uint16_t>& s) {
             // Each channel clamps at 31. Blue 31 + 31 = 62 gives 31, red 20 + 20 = 40 gives 31,
             // and green 16 + 15 = 31 lands exactly on the limit.
             m[0] = rgb15(20, 16, 31);
             s[0] = 0x8000 | rgb15(20, 15, 31);
         },
         [](const std::vector<uint16_t>& m) { EXPECT_EQ(m[0], 0x8000 | rgb15(31, 31, 31)); }},
        {"average: red 1 and 2 gives 1",
         {.mathHalf = 1},
         [](std::vector<uint16_t>& m, std::vector<uint16_t>& s) {
             // Halving truncates: red (1 + 2) / 2 = 1, green (10 + 20) / 2 = 15, and blue (31 +
             // 30) / 2 = 30.
             m[0] = rgb15(1, 10, 31);
             s[0] = 0x8000 | rgb15(2, 20, 30);
         },
         [](const std::vector<uint16_t>& m) { EXPECT_EQ(m[0], 0x8000 | rgb15(1, 15, 30)); }},
        {"subtract: red 2 - 5 gives 0; subtract-halve: 5 - 2 gives 1",
         {.mathHalf = 2},
         [](std::vector<uint16_t>& m, std::vector<uint16_t>& s) {
             // With mathHalf 2 the sub colour is taken from the main colour and clamped at 0. Red
             // 2 - 5 gives 0, green 9 - 2 gives 7, and blue 0 - 0 gives 0; only the subtraction is
             // checked here.
             m[0] = rgb15(2, 9, 0);
             s[0] = 0x8000 | rgb15(5, 2, 0);
         },
         [](const std::vector<uint16_t>& m) { EXPECT_EQ(m[0], 0x8000 | rgb15(0, 7, 0)); }},
        {"subtract-halve: red 5 - 2 gives 1",
         {.mathHalf = 3},
         [](std::vector<uint16_t>& m, std::vector<uint16_t>& s) {
             // With mathHalf 3 the difference is halved: red (5 - 2) / 2 = 1 and green (31 - 0) /
             // 2 = 15, while blue 4 - 5 clamps to 0 before halving.
             m[0] = rgb15(5, 31, 4);
             s[0] = 0x8000 | rgb15(2, 0, 5);
         },
         [](const std::vector<uint16_t>& m) { EXPECT_EQ(m[0], 0x8000 | rgb15(1, 15, 0)); }},
        {"add-and-halve where the fixed colour stands in gives the saturated sum",
         {.mathHalf = 1},
         [](std::vector<uint16_t>& m, std::vector<uint16_t>& s) {
             // The sub entry has no marker, so the sum is left unhalved: red 20 + 20 clamps to 31,
             // green 1 + 2 = 3 and blue 3 + 4 = 7.
             m[0] = rgb15(20, 1, 3);
             s[0] = rgb15(20, 2, 4); // no marker: the fixed colour
         },
         [](const std::vector<uint16_t>& m) { EXPECT_EQ(m[0], 0x8000 | rgb15(31, 3, 7)); }},
        {"fixed colour 0 with halving off leaves the line untouched, markers included",
         {.subSpans = {{10, 20}}, .subNeeded = false},
         [](std::vector<uint16_t>& m, std::vector<uint16_t>&) { std::fill(m.begin(), m.end(), rgb15(3, 3, 3)); },
         [](const std::vector<uint16_t>& m) {
             for (int i = 0; i < 256; ++i) ASSERT_EQ(m[i], rgb15(3, 3, 3)) << i;
         }},
        {"fixed colour 0 with halving on halves inside, marks outside",
         {.subSpans = {{10, 20}}, .subNeeded = false, .mathHalf = 1},
         [](std::vector<uint16_t>& m, std::vector<uint16_t>&) { std::fill(m.begin(), m.end(), rgb15(3, 4, 5)); },
         [](const std::vector<uint16_t>& m) {
             // Inside span 10-20 each channel is halved: 3/2 = 1, 4/2 = 2 and 5/2 = 2. Entries 9
             // and 21, just outside the span, are only marked.
             EXPECT_EQ(m[9], 0x8000 | rgb15(3, 4, 5));
             EXPECT_EQ(m[10], 0x8000 | rgb15(1, 2, 2));
             EXPECT_EQ(m[20], 0x8000 | rgb15(1, 2, 2));
             EXPECT_EQ(m[21], 0x8000 | rgb15(3, 4, 5));
         }},
        {"fixed colour add over two spans; marks before, between and after",
         {.subSpans = {{2, 3}, {6, 6}}, .subNeeded = false, .fixedWritten = rgb15(1, 1, 1)},
         [](std::vector<uint16_t>& m, std::vector<uint16_t>&) { std::fill(m.begin(), m.end(), rgb15(3, 3, 3)); },
         [](const std::vector<uint16_t>& m) {
             // The fixed colour (1,1,1) is added at x 2, 3 and 6 only, giving (4,4,4). Every other
             // entry, including the last entry 255, is only marked.
             const uint16_t marked = 0x8000 | rgb15(3, 3, 3), added = 0x8000 | rgb15(4, 4, 4);
             const uint16_t expected[8] = {marked, marked, added, added, marked, marked, added, marked};
             for (int i = 0; i < 8; ++i) EXPECT_EQ(m[i], expected[i]) << i;
             EXPECT_EQ(m[255], marked);
         }},
        {"backdrop shortcut: only a black backdrop takes part, the sub pixel halved",
         {.mathHalf = 1, .mathLayers = 0x20, .backdrop = 0, .backdropFlag = 0},
         [](std::vector<uint16_t>& m, std::vector<uint16_t>& s) {
             // mathLayers 0x20 with a zero backdrop and zero flag lets a black main entry take
             // part. The result (4,3,2) equals (0 + (8,6,4)) / 2, which is the sub pixel halved.
             m[0] = 0;
             s[0] = 0x8000 | rgb15(8, 6, 4);
         },
         [](const std::vector<uint16_t>& m) { EXPECT_EQ(m[0], 0x8000 | rgb15(4, 3, 2)); }},
    };
    // One powered-on record serves every case; compose rewrites the compositing fields it sets
    // before each run.
    auto owner = makePoweredOn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto main = compose(owner->ppu, c);
        c.check(main);
        // The slow model agrees on every entry.
        std::vector<uint16_t> m(512, 0), s(512, 0x8000);
        c.fill(m, s);
        referenceCompose(owner->ppu, m.data(), s.data(), c.setup.factor);
        for (int i = 0; i < 256 * c.setup.factor; ++i) ASSERT_EQ(main[i], m[i]) << "entry " << i;
    }
}

// Random entries (all 16 bits, markers included) under every maths mode, operand and span layout:
// the compositor, which works on eight entries at a time, agrees with the slow model on every entry.
TEST(Compositing, RandomLinesMatchTheModel) {
    auto owner = makePoweredOn();
    std::mt19937 rng(79);
    for (int round = 0; round < 400; ++round) {
        ComposeSetup setup;
        // Bits 0-3 of the round choose the factor, whether a sub screen is needed and the maths
        // mode, so all 16 combinations come round every 16 rounds.
        setup.factor = 1 + (round & 1);
        setup.subNeeded = (round >> 1) & 1;
        setup.mathHalf = (round >> 2) & 3;
        // Every 16th round takes the backdrop layer setting 0x20, and every 32nd round also gets a
        // zero backdrop, so the black-backdrop path occurs. Every fifth round uses fixed colour 0.
        setup.mathLayers = round % 16 == 0 ? 0x20 : 0x01;
        setup.backdrop = setup.backdropFlag = round % 32 == 0 ? 0 : 0x8000;
        setup.fixedWritten = round % 5 == 0 ? 0 : static_cast<uint16_t>(rng() & 0x7FFF);
        setup.subSpans.clear();
        // Up to three spans are built: the first starts at 0-11, each is up to 90 wide and clamped
        // to 255, and each next span starts 1-20 entries past the last. For example, a start of 3
        // and a width draw of 50 give {3, 53}, with the next span from 54 plus the gap.
        for (int x = static_cast<int>(rng() % 12); x < 256 && setup.subSpans.size() < 3;) {
            const int last = std::min(255, x + static_cast<int>(rng() % 90));
            setup.subSpans.emplace_back(x, last);
            x = last + 1 + static_cast<int>(rng() % 20);
        }
        if (setup.subSpans.empty()) setup.subSpans = {{255, 0}};
        std::vector<uint16_t> mainLine(512), subLine(512);
        // Roughly one main entry in three keeps a random bit 15, the marker; the rest have it
        // cleared. Sub entries take all 16 bits, so both marked and unmarked sub entries occur.
        for (auto& e : mainLine) e = static_cast<uint16_t>(rng() & (rng() % 3 == 0 ? 0xFFFF : 0x7FFF));
        for (auto& e : subLine) e = static_cast<uint16_t>(rng());
        // The check is null because this test compares against the model instead, and compose
        // never calls check.
        const ComposeCase c{"random", setup, [&](std::vector<uint16_t>& m, std::vector<uint16_t>& s) {
                                m = mainLine;
                                s = subLine;
                            }, nullptr};
        const auto composed = compose(owner->ppu, c);
        std::vector<uint16_t> expected = mainLine;
        referenceCompose(owner->ppu, expected.data(), subLine.data(), setup.factor);
        for (int i = 0; i < 256 * setup.factor; ++i)
            ASSERT_EQ(composed[i], expected[i]) << "round " << round << " entry " << i;
    }
}

// ---- Counters and interlace

std::vector<int> g_linesSeen;
// Replaces the BG1 renderer so that each call records the line number being drawn, showing how the
// range renderer walks the lines.
void recordLine(KPPU& k, KPPU::ScreenState&, int) { g_linesSeen.push_back(k.nRenderedLine); }

TEST(LineRangeRenderers, InterlaceDoublesTheLines) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    writeRegister(k, 0x05, 0x05);
    writeRegister(k, 0x2C, 0x01);
    writeRegister(k, 0x00, 0x0F);
    k.bInterlace = 1;
    KPPU::beginFrame(k);
    k.mainScreen.apRenderer[0] = recordLine;
    g_linesSeen.clear();
    k.nRenderedLine = 0;
    k.nTargetLine = 10;
    KPPU::renderLines2(k);
    ASSERT_EQ(g_linesSeen.size(), 21u);
    EXPECT_EQ(g_linesSeen.front(), 0);
    EXPECT_EQ(g_linesSeen.back(), 20);
    EXPECT_EQ(k.nRenderedLine, 10);
    g_linesSeen.clear();
    k.nTargetLine = 20;
    KPPU::renderLines2(k);
    ASSERT_EQ(g_linesSeen.size(), 20u);
    EXPECT_EQ(g_linesSeen.front(), 21);
    EXPECT_EQ(g_linesSeen.back(), 40);
    EXPECT_EQ(k.nRenderedLine, 20);
    // The frame is drawn from row 479 downward by 512 entries per drawn line. After 41 drawn lines
    // the pointer sits at row 479 - 41 = 438.
    EXPECT_EQ(k.mainScreen.pOut, k.pCurFrame->pPixels + (479 - 41) * 512);
}

TEST(LineRangeRenderers, TargetBelowRenderedDrawsNothing) {
    // Every renderer, with the display on and in forced blank (0x80), must leave the counters, the
    // output pointer and the pixel area as they were.
    for (KPPU::RenderLinesFn renderer : {KPPU::renderLines1, KPPU::renderLines2, KPPU::renderLines3}) {
        for (int blank : {0, 0x80}) {
            auto owner = makePoweredOn();
            KPPU& k = owner->ppu;
            writeRegister(k, 0x00, blank | 0x0F);
            KPPU::beginFrame(k);
            std::vector<uint8_t> before(k.pCurFrame->aPixelArea, k.pCurFrame->aPixelArea + sizeof(k.pCurFrame->aPixelArea));
            uint16_t* out = k.mainScreen.pOut;
            k.nRenderedLine = 12;
            k.nTargetLine = 5;
            renderer(k);
            EXPECT_EQ(k.nRenderedLine, 12);
            EXPECT_EQ(k.nTargetLine, 5);
            EXPECT_EQ(k.mainScreen.pOut, out);
            EXPECT_EQ(0, std::memcmp(before.data(), k.pCurFrame->aPixelArea, before.size()));
        }
    }
}

// A call whose lines would run past the frame being drawn (its line pointer restored from a state
// where the counters do not put it) draws nothing: the neighbouring buffers and the current one's own
// fields keep every byte, and the counter and the pointer move on as if the lines were drawn. One row
// per renderer, each with the display on and in forced blank.
TEST(LineRangeRenderers, CallThatDoesNotFitDrawsNothing) {
    struct Row {
        const char* name;
        KPPU::RenderLinesFn renderer;
        uint8_t state;     // render state: 1 for 256-entry lines going up, 2 for 512-entry lines going down
        int startEntries;  // the line pointer, entries from the pixel start: one line fits, the next does not
    };
    // For renderer 1, 479 * 512 + 256 + 256 is exactly 480 * 512, the end of the area, so one
    // 256-entry line fits. Renderers 2 and 3 go down by -512 from row 0, so line one fits but line
    // two would start at -512.
    const Row rows[] = {{"renderer 1 at the last half row", KPPU::renderLines1, 1, 479 * 512 + 256},
                        {"renderer 2 at the first row", KPPU::renderLines2, 2, 0},
                        {"renderer 3 at the first row", KPPU::renderLines3, 2, 0}};
    constexpr int kLines = 10;
    for (const Row& row : rows)
        for (const uint8_t inidisp : {0x0F, 0x80}) {
            SCOPED_TRACE(std::string(row.name) + (inidisp & 0x80 ? ", forced blank" : ""));
            auto owner = makePoweredOn();
            KPPU& k = owner->ppu;
            writeRegister(k, 0x05, row.state == 1 ? 0x01 : 0x05);
            writeRegister(k, 0x2C, 0x01);
            writeRegister(k, 0x00, inidisp);
            KPPU::beginFrame(k);
            // The outside lambda treats aFrames[1] as the current buffer, so this is asserted
            // before any byte comparison.
            ASSERT_EQ(k.pCurFrame, &k.aFrames[1]);
            k.nRenderState = row.state;
            k.nLineStep = row.state == 1 ? 256 : -512;
            uint16_t* const start = k.pCurFrame->pPixels + row.startEntries;
            k.mainScreen.pOut = start;
            k.nRenderedLine = 0;
            k.nTargetLine = kLines;
            // Every byte of the ring but the current buffer's pixel area.
            const auto outside = [&k] {
                // Collects the bytes from the ring's start up to the current pixel area, then from
                // the area's end to the ring's end. This includes the current buffer's own fields
                // outside its pixels.
                const auto* ring = reinterpret_cast<const uint8_t*>(k.aFrames);
                const auto* area = k.aFrames[1].aPixelArea;
                std::vector<uint8_t> bytes(ring, area);
                bytes.insert(bytes.end(), area + sizeof k.aFrames[1].aPixelArea, ring + sizeof k.aFrames);
                return bytes;
            };
            const std::vector<uint8_t> before = outside();
            row.renderer(k);
            EXPECT_TRUE(outside() == before) << "a byte outside the current buffer's pixels changed";
            EXPECT_EQ(k.nRenderedLine, kLines);
            // Even without drawing, the pointer moves by kLines steps: 10 * 256 for renderer 1, or
            // 10 * -512 for renderers 2 and 3.
            EXPECT_EQ(k.mainScreen.pOut, start + kLines * k.nLineStep);
        }
}

TEST(LineRangeRenderers, Renderer3InterleavesMainAndSub) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    writeColours(k, 0, std::vector<uint16_t>{rgb15(7, 0, 0)}.data(), 1);
    writeRegister(k, 0x00, 0x0F);
    k.nRenderState = 2;
    k.nLineStep = -512;
    KPPU::beginFrame(k);
    // One line is drawn at row 239. With no sub screen needed and a colour window count of 0, the
    // odd entries of each pair must be nBackdropFlag and the even entries nBackdrop.
    k.mainScreen.pOut = k.pCurFrame->pPixels + 239 * 512;
    k.bSubScreenNeeded = 0;
    k.subScreen.aColourWindow[1] = 0;
    k.nRenderedLine = 0;
    k.nTargetLine = 1;
    KPPU::renderLines3(k);
    const uint16_t* line = k.pCurFrame->pPixels + 239 * 512;
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(line[2 * i], k.nBackdrop) << i;
        ASSERT_EQ(line[2 * i + 1], k.nBackdropFlag) << "sub count 0 gives the black backdrop " << i;
    }
}

// ---- Whole frames against the reference

// A random picture state in one of the given modes, mosaic off and sprites off (their renderers
// have their own tests).
void randomState(KPPU& k, std::mt19937& rng, const std::vector<int>& modes) {
    const auto byte = [&] { return static_cast<uint32_t>(rng() & 0xFF); };
    // The low three bits take a mode from the list and bits 3-7 are random.
    writeRegister(k, 0x05, static_cast<uint32_t>(modes[rng() % modes.size()]) | (byte() & 0xF8));
    for (int reg = 0x07; reg <= 0x0C; ++reg) writeRegister(k, reg, byte());
    // Each of these registers is written twice, and the second byte is limited to 0-7.
    for (int reg = 0x0D; reg <= 0x14; ++reg) {
        writeRegister(k, reg, byte());
        writeRegister(k, reg, byte() & 7);
    }
    for (int reg = 0x23; reg <= 0x2B; ++reg) writeRegister(k, reg, byte());
    // The 0x0F masks keep bit 4 and above clear on 0x2C and 0x2D. Register 0x06 is never written
    // here.
    writeRegister(k, 0x2C, byte() & 0x0F);
    writeRegister(k, 0x2D, byte() & 0x0F);
    writeRegister(k, 0x2E, byte());
    writeRegister(k, 0x2F, byte());
    writeRegister(k, 0x30, byte());
    writeRegister(k, 0x31, byte());
    for (int i = 0; i < 3; ++i) writeRegister(k, 0x32, byte());
    // About one state in eight is drawn in forced blank.
    writeRegister(k, 0x00, (rng() % 8 == 0 ? 0x80 : 0) | 0x0F);
}

void expectFrameMatchesReference(KPPU& k, int lines, const std::string& what) {
    // nRenderState gives the line width: 256 entries at 1, or 512 at 2.
    const int factor = k.nRenderState;
    for (int line = 0; line < lines; ++line) {
        const auto expected = referenceLine(k, line, factor);
        const uint16_t* actual = frameLine(k, line, factor);
        for (int i = 0; i < 256 * factor; ++i)
            ASSERT_EQ(actual[i], expected[i]) << what << ": line " << line << " entry " << i << " mode " << int(k.nBgMode)
                                              << " maths " << std::hex << int(k.nMathReg) << " sub " << int(k.bSubScreenNeeded);
    }
}

TEST(RenderersVsReference, RandomStatesInModes0135) {
    std::mt19937 rng(2029);
    for (int round = 0; round < 60; ++round) {
        auto owner = makePoweredOn();
        KPPU& k = owner->ppu;
        randomMemories(k, rng);
        randomState(k, rng, {0, 1, 3, 5});
        // The renderer is picked to match the render state: renderLines2 when the state is 2,
        // renderLines1 otherwise.
        const KPPU::RenderLinesFn renderer = k.nRenderState == 2 ? KPPU::renderLines2 : KPPU::renderLines1;
        renderFrame(k, renderer, 224, {int(rng() % 224)});
        expectFrameMatchesReference(k, 224, "round " + std::to_string(round));
        // Stops at the first fatal mismatch instead of running the remaining rounds.
        if (HasFatalFailure()) return;
    }
}

TEST(RenderersVsReference, ColourMathHeavyStates) {
    // Maths on every layer and the backdrop with a sub screen: the compositor paths that random
    // registers reach only now and then.
    std::mt19937 rng(77);
    for (int round = 0; round < 40; ++round) {
        auto owner = makePoweredOn();
        KPPU& k = owner->ppu;
        randomMemories(k, rng);
        randomState(k, rng, {1, 5});
        writeRegister(k, 0x30, (rng() & 0xF0) | 0x02);
        // Every third round writes 0x20 in the low six bits of 0x31 instead of 0x3F.
        writeRegister(k, 0x31, (rng() & 0xC0) | (round % 3 == 0 ? 0x20 : 0x3F));
        writeRegister(k, 0x2D, 0x07);
        // Turns the display back on, since randomState may have left forced blank set.
        writeRegister(k, 0x00, 0x0F);
        const KPPU::RenderLinesFn renderer = k.nRenderState == 2 ? KPPU::renderLines2 : KPPU::renderLines1;
        renderFrame(k, renderer, 224);
        expectFrameMatchesReference(k, 224, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

// Any register state and VRAM as whole frames through the chosen renderer: under the sanitizers no
// access leaves the frame buffer, the work lines, VRAM or the caches.
TEST(RenderersRandomFrames, AnyStateStaysInBounds) {
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        // The visible height alternates between 239 and 224 lines across rounds.
        auto owner = makePoweredOn(round % 2 ? 239 : 224);
        KPPU& k = owner->ppu;
        randomMemories(k, rng);
        randomState(k, rng, {0, 1, 2, 3, 4, 5, 6, 7});
        // Unlike randomState, these writes take all eight bits and also cover 0x06.
        writeRegister(k, 0x06, rng() & 0xFF);
        writeRegister(k, 0x2C, rng() & 0xFF);
        writeRegister(k, 0x2D, rng() & 0xFF);
        k.bInterlace = rng() % 2;
        // Draws with whichever renderer the record itself selected, through every visible line.
        renderFrame(k, k.pRenderLines, k.nVisibleLines, {int(rng() % 200)});
        EXPECT_EQ(k.nRenderedLine, k.nVisibleLines);
    }
}

} // namespace
} // namespace KMRD::test
