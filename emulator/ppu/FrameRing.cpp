// Lazy rendering into the ring of four frame buffers. The frame runner only moves nTargetLine on;
// pending lines are drawn just before a register write changes how they look and at the end of
// the visible frame. Each buffer records line runs of width and brightness for the exporter.
#include <algorithm>
#include <atomic>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

// The newest run index never goes past this, so the terminator always fits.
constexpr int kLastOpenableRun = KPPU::kMaxLineRuns - 2;

} // namespace

int KPPU::currentFrameIndex(const KPPU& k) {
    for (int i = 0; i < 4; ++i)
        if (k.pCurFrame == &k.aFrames[i]) return i;
    return 0;
}

bool KPPU::frameHolds(const KPPU& k, int lines, int entries) {
    if (!k.pCurFrame) return false;
    if (lines <= 0) return true;
    // Addresses as integers: a pointer restored from another run may lie anywhere.
    const auto begin = reinterpret_cast<uintptr_t>(k.pCurFrame->aPixelArea);
    const auto end = begin + sizeof(k.pCurFrame->aPixelArea);
    const auto first = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(k.mainScreen.pOut));
    const intptr_t last = first + intptr_t(lines - 1) * k.nLineStep * intptr_t(sizeof(uint16_t));
    const intptr_t low = std::min(first, last), high = std::max(first, last) + entries * intptr_t(sizeof(uint16_t));
    return low >= intptr_t(begin) && high <= intptr_t(end);
}

void KPPU::renderPending(KPPU& k) {
    if (k.nRenderedLine == k.nTargetLine) return;
    if (k.nBackdropLinesEnd <= k.nRenderedLine) {
        k.pRenderLines(k);
        return;
    }
    // The lines after the last kept one show the backdrop as it is now.
    keepLineBackdrops(k);
    if (k.pRenderLines == renderLines4 || k.pRenderLines == renderLines5) k.pRenderLines(k);
    else renderBackdropRuns(k, k.pRenderLines);
    k.nBackdropLinesEnd = 0;
}

bool KPPU::keepsLineBackdrops(const KPPU& k) {
    // Titles with rules on CGRAM writes or on where a call starts draw at every write.
    const bool titleRules = nTitleNumber == 4272 || nTitleNumber == 4292 || nTitleNumber == 4293 ||
                            nTitleNumber == 4351 || nTitleNumber == 4352 || nTitleNumber == 4368;
    return (k.pRenderLines == renderLines4 || k.pRenderLines == renderLines5) && !titleRules;
}

void KPPU::keepLineBackdrops(KPPU& k) {
    const int from = std::max({int(k.nBackdropLinesEnd), int(k.nRenderedLine), 0});
    const int to = std::min(int(k.nTargetLine), kMaxBackdropLines);
    if (to <= from) return;
    std::fill(k.aLineBackdrops + from, k.aLineBackdrops + to, k.nBackdrop);
    k.nBackdropLinesEnd = static_cast<int16_t>(to);
}

void KPPU::drawKeptLines(KPPU& k) {
    const int16_t target = k.nTargetLine;
    k.nTargetLine = std::min(k.nBackdropLinesEnd, target);
    renderPending(k);
    k.nTargetLine = target;
}

void KPPU::renderBackdropRuns(KPPU& k, RenderLinesFn render) {
    const int16_t target = k.nTargetLine;
    const uint16_t backdrop = k.nBackdrop;
    const int end = std::min<int>(k.nBackdropLinesEnd, target);
    while (k.nRenderedLine >= 0 && k.nRenderedLine < end) {
        const int from = k.nRenderedLine;
        int to = from + 1;
        while (to < end && k.aLineBackdrops[to] == k.aLineBackdrops[from]) ++to;
        k.nBackdrop = k.aLineBackdrops[from];
        k.nTargetLine = static_cast<int16_t>(to);
        render(k);
        if (k.nRenderedLine <= from) break; // a renderer always moves on
    }
    k.nBackdrop = backdrop;
    k.nTargetLine = target;
    if (k.nRenderedLine != target) render(k);
}

void KPPU::openLineRun(KPPU& k) {
    if (k.nLastRunLine == k.nRenderedLine) return;
    k.nLastRunLine = static_cast<uint8_t>(k.nRenderedLine);
    FrameBuffer& frame = *k.pCurFrame;
    // A frame that changes on every line runs out of entries: the newest run then takes the change.
    if (frame.nRunCount >= kLastOpenableRun) return;
    ++frame.nRunCount;
    frame.aRuns[frame.nRunCount] = {static_cast<uint8_t>(k.nRenderedLine),
                                    static_cast<uint8_t>(k.nRenderState - 1), k.nBrightness};
}

void KPPU::beginFrame(KPPU& k) {
    if (k.sprites.bSpriteListsDirty) {
        s_decoders.buildSpriteLines(k, k.nVisibleLines);
        k.sprites.bSpriteListsDirty = 0;
    }
    if (k.bTileCachesDirty) {
        k.bTileCachesDirty = 0;
        for (int region = 0; region < 8; ++region) {
            if (k.nTileCacheNeed & (2u << (4 * region))) flushTileCache2bpp(k, region);
            if (k.nTileCacheNeed & (4u << (4 * region))) flushTileCache4bpp(k, region);
            if (k.nTileCacheNeed & (8u << (4 * region))) flushTileCache8bpp(k, region);
        }
    }

    // Every write to the finished buffer, its complete flag included, is visible before the switch.
    // The next buffer loses its flag before it is published: a reader that sees the new pointer
    // never takes the buffer being rendered for a finished one.
    FrameBuffer* next = &k.aFrames[(currentFrameIndex(k) + 1) & 3];
    std::atomic_ref<uint8_t>(next->bComplete).store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    std::atomic_ref<FrameBuffer*>(k.pCurFrame).store(next, std::memory_order_release);

    FrameBuffer& frame = *next;
    frame.nRunCount = 0;
    k.nLastRunLine = 0;
    k.nRenderedLine = 0;
    k.nBackdropLinesEnd = 0;
    frame.aRuns[0] = {0, static_cast<uint8_t>(k.nRenderState - 1), k.nBrightness};
    frame.nVisibleLines = static_cast<uint8_t>(k.nVisibleLines);

    k.pNextLine256 = frame.pPixels;
    k.pNextLine512 = frame.pPixels + (k.bInterlace ? 479 : 239) * 512;
    k.mainScreen.pOut = k.nRenderState == 1 ? k.pNextLine256 : k.pNextLine512;

    s_decoders.selectLineRenderer(k);
}

void KPPU::flushLines(KPPU& k) {
    // A frame completes once: a second call would draw its lines again from where the first left
    // the line pointer, outside the buffer for 512-pixel lines. The counters still start over, so
    // no later write draws into the finished buffer either.
    if (k.pCurFrame->bComplete) {
        k.nTargetLine = 0;
        k.nRenderedLine = 0;
        return;
    }
    // The count the frame latched: the lines its vertical blank closes.
    const int visible = frameVisibleLines(k);
    k.nTargetLine = static_cast<int16_t>(visible);
    renderPending(k);
    k.nTargetLine = 0;
    k.nRenderedLine = 0;

    FrameBuffer& frame = *k.pCurFrame;
    frame.nLines256 = 0;
    frame.nLines512 = 0;
    ++frame.nRunCount;
    frame.aRuns[frame.nRunCount].nFirstLine = static_cast<uint8_t>(visible);
    int counts[2] = {0, 0};
    for (int i = 0; i < frame.nRunCount; ++i) {
        const int lines = frame.aRuns[i + 1].nFirstLine - frame.aRuns[i].nFirstLine;
        if (lines > 0) counts[frame.aRuns[i].nWidthCode & 1] += lines;
    }
    frame.nLines256 = static_cast<uint8_t>(counts[0]);
    frame.nLines512 = static_cast<uint8_t>(counts[1]);
    frame.nBackdrop = k.nBackdrop;
    std::atomic_ref<uint8_t>(frame.bComplete).store(1, std::memory_order_release);

    if (bMosaicStartLine) k.nMosaicStartLine = 0;
}

void KPPU::setRenderState(KPPU& k, uint8_t state) {
    renderPending(k);
    if (state == k.nRenderState) {
        if (state == 1) k.pNextLine256 = k.mainScreen.pOut;
        else k.pNextLine512 = k.mainScreen.pOut;
        return;
    }
    if (state == 1) {
        k.pNextLine512 = k.mainScreen.pOut;
        k.mainScreen.pOut = k.pNextLine256;
        k.nLineStep = 256;
    } else {
        k.pNextLine256 = k.mainScreen.pOut;
        k.mainScreen.pOut = k.pNextLine512;
        k.nLineStep = -512;
    }
    k.nRenderState = state;
    openLineRun(k);
    k.pCurFrame->aRuns[k.pCurFrame->nRunCount].nWidthCode = static_cast<uint8_t>(state - 1);
}

void KPPU::applyBrightness(KPPU& k, uint8_t inidisp) {
    if (inidisp & 0x80) return;
    const uint8_t brightness = inidisp & 15;
    if (brightness == k.nBrightness) return;
    renderPending(k);
    openLineRun(k);
    k.nBrightness = brightness;
    k.pCurFrame->aRuns[k.pCurFrame->nRunCount].nBrightness = brightness;
}

} // namespace KMRD
