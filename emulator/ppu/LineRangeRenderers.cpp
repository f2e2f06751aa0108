// Line-range renderers 1-3: one picture line at a time through the screens' renderer slots.
// 1 draws 256-entry lines, 2 hi-res 512-entry lines (with interlace doubling), 3 the pseudo hi-res
// titles' main and sub pictures interleaved.
#include <algorithm>
#include <cstring>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/LineVectors.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

constexpr uint16_t kRangeMarker = 0x8000;
// Lines a frame holds: every drawn line stays inside the frame buffer and the line lists.
constexpr int kRangeMaxLines = 240;

bool isEmptyRangeSpanMarker(const uint8_t* colourWindow) { return colourWindow[2] == 0xFF && colourWindow[3] == 0x00; }

// The screen's layers in drawing order: with two or more BG layers the first, the sprites, then
// the rest; otherwise the sprites before the single layer.
void drawLayers(KPPU& k, KPPU::ScreenState& screen) {
    const int count = screen.nLayerCount;
    if (count >= 2) {
        screen.apRenderer[screen.aDrawList[0]](k, screen, screen.aDrawList[0]);
        if (screen.bSprites) screen.apRenderer[4](k, screen, 4);
        for (int i = 1; i < count; ++i) screen.apRenderer[screen.aDrawList[i]](k, screen, screen.aDrawList[i]);
    } else {
        if (screen.bSprites) screen.apRenderer[4](k, screen, 4);
        if (count == 1) screen.apRenderer[screen.aDrawList[0]](k, screen, screen.aDrawList[0]);
    }
}

// Fills a 256 x factor line from colour window spans: `inside` in the spans, `outside` elsewhere.
// Answers false when the list is empty (the whole line is `outside`).
bool fillFromSpans(uint16_t* line, const uint8_t* colourWindow, int factor, uint16_t inside, uint16_t outside) {
    const int count = colourWindow[1];
    if (count == 0) {
        lines::fillEntries(line, 256 * factor, outside);
        return false;
    }
    int position = 0;
    for (int i = 0; i < count; ++i) {
        const int first = colourWindow[2 + 2 * i], last = colourWindow[3 + 2 * i];
        if (first * factor > position) lines::fillEntries(line + position, first * factor - position, outside);
        if (last >= first) lines::fillEntries(line + first * factor, (last + 1 - first) * factor, inside);
        position = std::max(position, (last + 1) * factor);
    }
    if (position < 256 * factor) lines::fillEntries(line + position, 256 * factor - position, outside);
    return true;
}

// The sub line before its layers: the fixed colour c inside the sub spans (or everywhere for the
// empty span marker) with depth 0; entries outside the spans keep what they held.
void prepareSubLine(KPPU& k, int factor, uint16_t fill) {
    KPPU::ScreenState& sub = k.subScreen;
    sub.pOut = KPPU::s_subColourLines;
    sub.pAux = KPPU::s_subDepthLines;
    const uint8_t* window = sub.aColourWindow;
    if (isEmptyRangeSpanMarker(window)) {
        lines::fillEntries(sub.pOut, 256 * factor, fill);
        std::memset(sub.pAux, 0, 512 * factor);
        return;
    }
    for (int i = 0; i < window[1]; ++i) {
        const int first = window[2 + 2 * i] * factor, end = (window[3 + 2 * i] + 1) * factor;
        if (end <= first) continue;
        lines::fillEntries(sub.pOut + first, end - first, fill);
        std::memset(sub.pAux + first, 0, end - first);
    }
}

// Step 4.2 of renderer 1: the backdrop inside the main colour window, black outside; the layers
// only where the window leaves anything.
void drawMainLine(KPPU& k, uint16_t* out, int factor) {
    KPPU::ScreenState& main = k.mainScreen;
    main.pOut = out;
    main.pAux = KPPU::s_mainDepthLines;
    if (!fillFromSpans(out, main.aColourWindow, factor, k.nBackdrop, k.nBackdropFlag)) return;
    std::memset(main.pAux, 0, 256 * factor);
    drawLayers(k, main);
}

void fillForcedBlank(KPPU& k, int lines, int entries) {
    const bool holds = KPPU::frameHolds(k, lines, entries);
    for (int i = 0; i < lines; ++i) {
        if (holds) std::fill_n(k.mainScreen.pOut, entries, kRangeMarker);
        k.mainScreen.pOut += k.nLineStep;
    }
    k.nRenderedLine = k.nTargetLine;
}

// The fit check of a call that draws lines nRenderedLine .. endLine - 1 (those from lineLimit on
// only move the pointer). A call that does not fit moves the pointer and the counter on, drawing
// nothing, and answers false.
bool fitsOrSkip(KPPU& k, int endLine, int lineLimit, int entries) {
    if (KPPU::frameHolds(k, std::min(endLine, lineLimit) - k.nRenderedLine, entries)) return true;
    if (endLine > k.nRenderedLine) {
        k.mainScreen.pOut += k.nLineStep * (endLine - k.nRenderedLine);
        k.nRenderedLine = static_cast<int16_t>(endLine);
    }
    return false;
}

void prepareWindowMask(KPPU& k) {
    if (bGeneralRendererA) KPPU::buildGeneralWindowMask(k);
}

// Renderers 1 and 2 share one line loop; `factor` is the number of entries per position.
void drawLineRange(KPPU& k, int factor, int endLine, int lineLimit) {
    const uint16_t subFill =
        static_cast<uint16_t>(k.aCgramMath[256] | (k.bMathHalf ? 0 : kRangeMarker));
    for (; k.nRenderedLine < endLine; ++k.nRenderedLine) {
        if (k.nRenderedLine >= lineLimit || k.nRenderedLine < 0) {
            k.mainScreen.pOut += k.nLineStep;
            continue;
        }
        // The sub pointers start at the first work lines every line, also when compositing
        // against the fixed colour moves them on.
        k.subScreen.pOut = KPPU::s_subColourLines;
        k.subScreen.pAux = KPPU::s_subDepthLines;
        if (k.bSubScreenNeeded) {
            prepareSubLine(k, factor, subFill);
            drawLayers(k, k.subScreen);
        }
        drawMainLine(k, k.mainScreen.pOut, factor);
        if (k.bMathActive) KPPU::composeLines(k, 1);
        else if (factor == 1 && bLinePostProcess) KPPU::smoothFixedColourLine(k);
        else k.mainScreen.pOut += k.nLineStep;
    }
}

} // namespace

void KPPU::renderLines1(KPPU& k) {
    if (k.nTargetLine < k.nRenderedLine) return;
    if (k.bForcedBlank) {
        fillForcedBlank(k, std::min(k.nTargetLine - k.nRenderedLine, kRangeMaxLines), 256);
        return;
    }
    if (!fitsOrSkip(k, k.nTargetLine, kRangeMaxLines, 256)) return;
    prepareWindowMask(k);
    drawLineRange(k, 1, k.nTargetLine, kRangeMaxLines);
}

void KPPU::renderLines2(KPPU& k) {
    if (k.nTargetLine < k.nRenderedLine) return;
    if (k.bForcedBlank) {
        fillForcedBlank(k, std::min(k.nTargetLine - k.nRenderedLine, kRangeMaxLines), 512);
        return;
    }
    if (k.bInterlace) {
        // The layer renderers see doubled line numbers: the first call of a frame draws lines 0 to
        // 2 x target, later calls 2 x current + 1 to 2 x target.
        const int target = k.nTargetLine;
        const int first = 2 * k.nRenderedLine + 1;
        k.nRenderedLine = static_cast<int16_t>(first <= 1 ? 0 : first);
        if (fitsOrSkip(k, 2 * target + 1, 2 * kRangeMaxLines, 512)) {
            prepareWindowMask(k);
            drawLineRange(k, 2, 2 * target + 1, 2 * kRangeMaxLines);
        }
        k.nRenderedLine = static_cast<int16_t>(target);
        return;
    }
    if (!fitsOrSkip(k, k.nTargetLine, kRangeMaxLines, 512)) return;
    prepareWindowMask(k);
    drawLineRange(k, 2, k.nTargetLine, kRangeMaxLines);
}

void KPPU::renderLines3(KPPU& k) {
    if (k.nTargetLine < k.nRenderedLine) return;
    if (k.bForcedBlank) {
        fillForcedBlank(k, std::min(k.nTargetLine - k.nRenderedLine, kRangeMaxLines), 512);
        return;
    }
    if (!fitsOrSkip(k, k.nTargetLine, kRangeMaxLines, 512)) return;
    for (; k.nRenderedLine < k.nTargetLine; ++k.nRenderedLine) {
        uint16_t* line = k.mainScreen.pOut;
        if (k.nRenderedLine >= 0 && k.nRenderedLine < kRangeMaxLines) {
            ScreenState& sub = k.subScreen;
            sub.pOut = s_subColourLines;
            sub.pAux = s_subDepthLines;
            if (k.bSubScreenNeeded) {
                if (fillFromSpans(sub.pOut, sub.aColourWindow, 1, k.nBackdrop, k.nBackdropFlag)) {
                    std::memset(sub.pAux, 0, 256);
                    drawLayers(k, sub);
                }
            } else {
                std::fill_n(sub.pOut, 256, sub.aColourWindow[1] ? k.nBackdrop : k.nBackdropFlag);
            }
            drawMainLine(k, line, 1);
            // Interleave from the top down so no main entry is overwritten before it is read.
            const uint16_t* subLine = s_subColourLines;
            for (int i = 255; i >= 0; --i) {
                line[2 * i + 1] = subLine[i];
                line[2 * i] = line[i];
            }
            if (nTitleNumber == 4342) {
                line[511] = kRangeMarker;
                if (k.bMathActive) {
                    const uint16_t f = k.aCgramNoMath[256];
                    for (int i = 0; i < 512; ++i) {
                        const uint16_t e = line[i];
                        switch (k.nMathHalf & 3) {
                        case 0: line[i] = addColours(e, f); break;
                        case 1:
                            line[i] = static_cast<uint16_t>(
                                (((e >> 1) & 0x3DEF) + ((f >> 1) & 0x3DEF) + (e & f & 0x0421)) | kRangeMarker);
                            break;
                        case 2: line[i] = subtractColours(e, f); break;
                        default: line[i] = subtractHalveColours(e, f); break;
                        }
                    }
                }
            }
        }
        k.mainScreen.pOut += k.nLineStep;
    }
}

} // namespace KMRD
