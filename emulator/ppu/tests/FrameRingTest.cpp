#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

// The frame runner's side of one frame: line 1 starts it, each visible line moves the target on.
void startFrame(KPPU& k) {
    k.nTargetLine = 1;
    KPPU::beginFrame(k);
}

// Only moves the target; nothing is drawn until a call such as renderPending, applyBrightness or
// flushLines finds lines due.
void runToLine(KPPU& k, int line) { k.nTargetLine = static_cast<int16_t>(line); }

void expectRun(const KPPU::FrameBuffer& frame, int index, int first, int width, int brightness) {
    const KPPU::LineRun& run = frame.aRuns[index];
    EXPECT_EQ(run.nFirstLine, first) << "run " << index;
    EXPECT_EQ(run.nWidthCode, width) << "run " << index;
    EXPECT_EQ(run.nBrightness, brightness) << "run " << index;
}

TEST(FrameRing, FrameWithoutWritesIsOneBatch) {
    FrameRingOwner o;
    KPPU& k = o.ppu;
    startFrame(k);
    // A fresh FrameRingOwner leaves the ring so that the first frame claims buffer 1.
    EXPECT_EQ(k.pCurFrame, &k.aFrames[1]);
    for (int line = 2; line <= k.nVisibleLines; ++line) runToLine(k, line);
    KPPU::flushLines(k);

    ASSERT_EQ(g_renderCalls.size(), 1u);
    EXPECT_EQ(g_renderCalls[0].from, 0);
    EXPECT_EQ(g_renderCalls[0].to, 224);
    const KPPU::FrameBuffer& frame = *k.pCurFrame;
    EXPECT_EQ(frame.nRunCount, 1);
    expectRun(frame, 0, 0, 0, 15);
    EXPECT_EQ(frame.aRuns[1].nFirstLine, 224);
    EXPECT_EQ(frame.nLines256, 224);
    EXPECT_EQ(frame.nLines512, 0);
    EXPECT_EQ(frame.bComplete, 1);
    EXPECT_EQ(frame.nVisibleLines, 224);
    // flushLines resets both counters, so a later write in vblank finds no lines due.
    EXPECT_EQ(k.nTargetLine, 0);
    EXPECT_EQ(k.nRenderedLine, 0);
    // The recording renderer leaves each line's number in its first pixel, at a stride of 256 for
    // 256-pixel lines.
    for (int line = 0; line < 224; ++line) ASSERT_EQ(frame.pPixels[line * 256], line) << "pixel line " << line;
}

TEST(FrameRing, SecondFlushLeavesACompleteBufferAsItIs) {
    FrameRingOwner o;
    KPPU& k = o.ppu;
    startFrame(k);
    KPPU::flushLines(k);
    const auto* frame = reinterpret_cast<const uint8_t*>(k.pCurFrame);
    const std::vector<uint8_t> before(frame, frame + sizeof(KPPU::FrameBuffer));
    // Overscan turned on after vblank: the count grows and the lines seem due again.
    k.nVisibleLines = 239;
    runToLine(k, 230);
    KPPU::flushLines(k);
    // A complete buffer is not drawn again: no render call is added and every byte still matches
    // the copy taken after the first flush.
    EXPECT_EQ(g_renderCalls.size(), 1u);
    EXPECT_EQ(std::memcmp(before.data(), k.pCurFrame, before.size()), 0);
    // The counters start over as after the first: the next register write draws nothing into it.
    EXPECT_EQ(k.nTargetLine, 0);
    EXPECT_EQ(k.nRenderedLine, 0);
    KPPU::renderPending(k);
    EXPECT_EQ(g_renderCalls.size(), 1u);
    EXPECT_EQ(std::memcmp(before.data(), k.pCurFrame, before.size()), 0);
}

TEST(FrameRing, RingAdvancesModuloFour) {
    FrameRingOwner o;
    KPPU& k = o.ppu;
    for (int frame = 1; frame <= 5; ++frame) {
        startFrame(k);
        // Frame 4 wraps to buffer 0 and frame 5 reuses buffer 1.
        EXPECT_EQ(k.pCurFrame, &k.aFrames[frame & 3]) << "frame " << frame;
        KPPU::flushLines(k);
    }
}

TEST(FrameRing, TwoBrightnessChangesOnOneLineShareOneRun) {
    FrameRingOwner o;
    KPPU& k = o.ppu;
    startFrame(k);
    runToLine(k, 50);
    KPPU::applyBrightness(k, 5);
    KPPU::applyBrightness(k, 7);
    KPPU::flushLines(k);
    const KPPU::FrameBuffer& frame = *k.pCurFrame;
    ASSERT_EQ(frame.nRunCount, 2);
    expectRun(frame, 0, 0, 0, 15);
    expectRun(frame, 1, 50, 0, 7);
    EXPECT_EQ(k.nBrightness, 7);
    ASSERT_EQ(g_renderCalls.size(), 2u);
    EXPECT_EQ(g_renderCalls[0].to, 50);
}

TEST(FrameRing, ForcedBlankWriteOpensNoRun) {
    FrameRingOwner o;
    KPPU& k = o.ppu;
    startFrame(k);
    runToLine(k, 30);
    // With bit 7 set, the low nibble 5 is not taken as brightness: nBrightness stays 15, nothing
    // is drawn and no run opens. Before flushLines, nRunCount reads as the index of the open run.
    KPPU::applyBrightness(k, 0x85);
    EXPECT_EQ(k.pCurFrame->nRunCount, 0);
    EXPECT_EQ(k.nBrightness, 15);
    EXPECT_TRUE(g_renderCalls.empty());
    runToLine(k, 40);
    KPPU::applyBrightness(k, 0x05);
    EXPECT_EQ(k.pCurFrame->nRunCount, 1);
    expectRun(*k.pCurFrame, 1, 40, 0, 5);
}

TEST(FrameRing, ModeOneToModeFiveSwitchesLineWidth) {
    FrameRingOwner o;
    KPPU& k = o.ppu;
    // The mode writes choose a line-range renderer; the recording one is put back after each.
    KPPU::setBGMode(k, 1);
    k.pRenderLines = recordingRenderer;
    startFrame(k);
    runToLine(k, 100);
    KPPU::setBGMode(k, 5);
    k.pRenderLines = recordingRenderer;
    for (int line = 101; line <= k.nVisibleLines; ++line) runToLine(k, line);
    KPPU::flushLines(k);

    const KPPU::FrameBuffer& frame = *k.pCurFrame;
    ASSERT_EQ(frame.nRunCount, 2);
    expectRun(frame, 0, 0, 0, 15);
    expectRun(frame, 1, 100, 1, 15);
    EXPECT_EQ(frame.aRuns[2].nFirstLine, k.nVisibleLines);
    EXPECT_EQ(frame.nLines256, 100);
    EXPECT_EQ(frame.nLines512, k.nVisibleLines - 100);
    for (int line = 0; line < 100; ++line) ASSERT_EQ(frame.pPixels[line * 256], line) << "narrow line " << line;
    for (int line = 100; line < k.nVisibleLines; ++line) {
        const int pixelLine = 239 - (line - 100);
        ASSERT_EQ(frame.pPixels[pixelLine * 512], line) << "wide line " << line << " at pixel line " << pixelLine;
    }
    EXPECT_EQ(k.nLineStep, -512);
}

TEST(FrameRing, BrightnessOnEveryLineNeverOverrunsTheRuns) {
    FrameRingOwner o(239);
    KPPU& k = o.ppu;
    startFrame(k);
    KPPU::FrameBuffer* current = k.pCurFrame;
    // The buffer after the current one is marked complete and filled with a known pattern, so any
    // run table or pixel written past the current buffer would show up there.
    KPPU::FrameBuffer& next = k.aFrames[(KPPU::currentFrameIndex(k) + 1) & 3];
    next.bComplete = 1;
    std::memset(next.aPixelArea, 0xA5, 64);
    for (int line = 1; line <= 239; ++line) {
        runToLine(k, line);
        // Brightness alternating between 3 and 9 on every line would need one run per line, which
        // is more than kMaxLineRuns.
        KPPU::applyBrightness(k, static_cast<uint8_t>(line & 1 ? 3 : 9));
    }
    EXPECT_EQ(current->bComplete, 0);
    KPPU::flushLines(k);

    EXPECT_EQ(k.pCurFrame, current);
    EXPECT_EQ(current->bComplete, 1);
    // The table stays below kMaxLineRuns with its end entry at 239, and all 239 lines are still
    // counted across the two widths.
    EXPECT_LT(current->nRunCount, KPPU::kMaxLineRuns);
    EXPECT_EQ(current->aRuns[current->nRunCount].nFirstLine, 239);
    EXPECT_EQ(current->nLines256 + current->nLines512, 239);
    EXPECT_EQ(next.bComplete, 1);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(next.aPixelArea[i], 0xA5) << "next buffer byte " << i;
}

TEST(FrameRing, RenderPendingOnlyWhenLinesAreDue) {
    FrameRingOwner o;
    KPPU& k = o.ppu;
    startFrame(k);
    runToLine(k, 0);
    KPPU::renderPending(k);
    EXPECT_TRUE(g_renderCalls.empty());
    runToLine(k, 10);
    KPPU::renderPending(k);
    // The second call finds the rendered line already at 10 and draws nothing.
    KPPU::renderPending(k);
    ASSERT_EQ(g_renderCalls.size(), 1u);
    EXPECT_EQ(k.nRenderedLine, 10);
}

// Kept backdrops under a renderer that draws with one backdrop per call: one call per run of lines
// with one kept backdrop, the lines after the last kept one with the backdrop of now; settling first
// draws only the kept lines.
struct BackdropCall {
    // The lines one call covered (nRenderedLine to nTargetLine) and the backdrop in effect when it
    // ran.
    int from, to;
    uint16_t backdrop;
};
std::vector<BackdropCall> g_backdropCalls;

// Draws nothing: it records the call and marks its lines as done, which any line-range renderer
// must do.
void backdropRecorder(KPPU& k) {
    g_backdropCalls.push_back({k.nRenderedLine, k.nTargetLine, k.nBackdrop});
    k.nRenderedLine = k.nTargetLine;
}

TEST(FrameRing, KeptBackdropsDrawnInRunsOfOneBackdrop) {
    for (const bool settleFirst : {false, true}) {
        FrameRingOwner o;
        KPPU& k = o.ppu;
        startFrame(k);
        runToLine(k, 0);
        k.pRenderLines = backdropRecorder;
        g_backdropCalls.clear();
        k.nBackdrop = 0x0777;
        const struct {
            int line;
            uint16_t backdrop;
        } writes[] = {{3, 0x1111}, {5, 0x1111}, {9, 0x2222}, {12, 0x3333}};
        for (const auto& w : writes) {
            runToLine(k, w.line);
            KPPU::keepLineBackdrops(k);
            k.nBackdrop = w.backdrop;
        }
        runToLine(k, 14);
        if (settleFirst) {
            // Settling draws only the kept lines, 0 to 12, and leaves the target at 14.
            KPPU::settleLineBackdrops(k);
            EXPECT_EQ(k.nRenderedLine, 12);
            EXPECT_EQ(k.nTargetLine, 14);
        }
        KPPU::renderPending(k);
        const std::vector<std::vector<int>> expected = {
            {0, 3, 0x0777}, {3, 9, 0x1111}, {9, 12, 0x2222}, {12, 14, 0x3333}};
        ASSERT_EQ(g_backdropCalls.size(), expected.size()) << "settled first " << settleFirst;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(g_backdropCalls[i].from, expected[i][0]) << "call " << i;
            EXPECT_EQ(g_backdropCalls[i].to, expected[i][1]) << "call " << i;
            EXPECT_EQ(g_backdropCalls[i].backdrop, expected[i][2]) << "call " << i;
        }
        // nBackdrop ends at the last value written, and nBackdropLinesEnd of 0 shows that no kept
        // lines remain.
        EXPECT_EQ(k.nBackdrop, 0x3333);
        EXPECT_EQ(k.nBackdropLinesEnd, 0);
    }
}

} // namespace
} // namespace KMRD::test
