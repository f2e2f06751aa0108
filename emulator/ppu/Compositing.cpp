// Line compositing: the console's colour maths applied in place to drawn main lines, against the
// sub line or the fixed colour, inside the sub screen's colour window spans; outside them the main
// entries get the marker bit (final).
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

constexpr uint16_t kMarker = 0x8000;

inline uint16_t average(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>((((a >> 1) & 0x3DEF) + ((b >> 1) & 0x3DEF) + (a & b & 0x0421)) | kMarker);
}
inline uint16_t halve(uint16_t a) { return static_cast<uint16_t>(((a >> 1) & 0x3DEF) | kMarker); }

void markRange(uint16_t* line, int from, int to) {
    for (int i = from; i < to; ++i) line[i] |= kMarker;
}

// The span walk of one line: `operate(from, to)` for each span's entries, the marker elsewhere.
template <typename Operate>
void walkSpans(const uint8_t* colourWindow, int factor, uint16_t* main, Operate operate) {
    const int count = colourWindow[1];
    const int end = 256 * factor;
    if (count == 0) {
        markRange(main, 0, end);
        return;
    }
    const uint8_t* spans = colourWindow + 2;
    if (spans[0] != 0) markRange(main, 0, spans[0] * factor);
    for (int i = 0; i < count; ++i) {
        const int from = spans[2 * i] * factor, to = (spans[2 * i + 1] + 1) * factor;
        if (to > from) operate(from, to);
        if (i + 1 < count) markRange(main, to, spans[2 * i + 2] * factor);
    }
    const int last = spans[2 * count - 1];
    if (last != 255) markRange(main, (last + 1) * factor, end);
}

// Every entry without the marker in [from, to) becomes op(m, operand at the same index).
template <typename Op>
void applyRange(uint16_t* main, const uint16_t* sub, int from, int to, Op op) {
    for (int i = from; i < to; ++i)
        if (!(main[i] & kMarker)) main[i] = op(main[i], sub[i]);
}
template <typename Op>
void applyFixed(uint16_t* main, uint16_t fixed, int from, int to, Op op) {
    for (int i = from; i < to; ++i)
        if (!(main[i] & kMarker)) main[i] = op(main[i], fixed);
}

void composeWithSub(KPPU& k, uint16_t* main, const uint16_t* sub, int factor) {
    const uint8_t* window = k.subScreen.aColourWindow;
    if (k.nMathLayers == 0x20 && k.nBackdrop == k.nBackdropFlag) {
        // Only a black backdrop takes part: the sub pixel shows through, halved when halving is on.
        if (k.bMathHalf)
            walkSpans(window, factor, main, [&](int a, int b) { applyRange(main, sub, a, b, [](uint16_t, uint16_t s) { return halve(s); }); });
        else
            walkSpans(window, factor, main, [&](int a, int b) { applyRange(main, sub, a, b, [](uint16_t, uint16_t s) { return s; }); });
        return;
    }
    switch (k.nMathHalf & 3) {
    case 0:
        walkSpans(window, factor, main, [&](int a, int b) { applyRange(main, sub, a, b, KPPU::addColours); });
        break;
    case 1: {
        // Where the fixed colour stands in (no marker on the sub entry) the sum is not halved.
        const auto op = [](uint16_t m, uint16_t s) {
            return (s & kMarker) ? average(m, s) : KPPU::addColours(m, static_cast<uint16_t>(s | kMarker));
        };
        if (bGeneralRendererA) {
            const uint8_t* mask = KPPU::s_windowMask;
            walkSpans(window, factor, main, [&](int a, int b) {
                for (int i = a; i < b; ++i) {
                    if (mask[i / factor]) main[i] = KPPU::addColours(main[i], sub[i]);
                    else if (!(main[i] & kMarker)) main[i] = op(main[i], sub[i]);
                }
            });
        } else {
            walkSpans(window, factor, main, [&](int a, int b) { applyRange(main, sub, a, b, op); });
        }
        break;
    }
    case 2:
        walkSpans(window, factor, main, [&](int a, int b) { applyRange(main, sub, a, b, KPPU::subtractColours); });
        break;
    default: {
        const auto op = [](uint16_t m, uint16_t s) {
            return (s & kMarker) ? KPPU::subtractHalveColours(m, s) : KPPU::subtractColours(m, s);
        };
        walkSpans(window, factor, main, [&](int a, int b) { applyRange(main, sub, a, b, op); });
        break;
    }
    }
}

void composeWithFixed(KPPU& k, uint16_t* main, int factor) {
    const uint8_t* window = k.subScreen.aColourWindow;
    const uint16_t fixed = k.aCgramNoMath[256];
    if (k.aCgram[256] == 0) {
        if (!k.bMathHalf) return; // adding or subtracting black changes nothing, markers included
        walkSpans(window, factor, main, [&](int a, int b) { applyFixed(main, fixed, a, b, [](uint16_t m, uint16_t) { return halve(m); }); });
        return;
    }
    switch (k.nMathHalf & 3) {
    case 0: walkSpans(window, factor, main, [&](int a, int b) { applyFixed(main, fixed, a, b, KPPU::addColours); }); break;
    case 1: walkSpans(window, factor, main, [&](int a, int b) { applyFixed(main, fixed, a, b, average); }); break;
    case 2: walkSpans(window, factor, main, [&](int a, int b) { applyFixed(main, fixed, a, b, KPPU::subtractColours); }); break;
    default:
        walkSpans(window, factor, main, [&](int a, int b) { applyFixed(main, fixed, a, b, KPPU::subtractHalveColours); });
        break;
    }
}

// Titles 4292 and 4293: where the sub line holds a drawn pixel, it is dropped and the main entry
// becomes black (final) or the fixed colour (taking part).
void title4292Prologue(KPPU& k) {
    uint16_t* main = k.mainScreen.pOut;
    uint16_t* sub = k.subScreen.pOut;
    for (int x = 0; x < 256; ++x) {
        if (!(sub[x] & kMarker)) continue;
        sub[x] = 0;
        main[x] = (main[x] & kMarker) ? 0 : k.aCgramNoMath[256];
    }
}

} // namespace

uint16_t KPPU::addColours(uint16_t a, uint16_t b) {
    int red = (a & 31) + (b & 31);
    int green = (a & 0x3E0) + (b & 0x3E0);
    uint32_t top = (a & 0x7C00u) + (b & 0xFC00u);
    if (red > 31) red = 31;
    if (green > 0x3E0) green = 0x3E0;
    if (top > 0xFC00) top = 0xFC00;
    return static_cast<uint16_t>(red | green | top);
}

uint16_t KPPU::subtractColours(uint16_t a, uint16_t b) {
    const int red = (a & 31) - (b & 31), green = (a & 0x3E0) - (b & 0x3E0), blue = (a & 0x7C00) - (b & 0x7C00);
    return static_cast<uint16_t>((red > 0 ? red : 0) | (green > 0 ? green : 0) | (blue > 0 ? blue : 0) | kMarker);
}

uint16_t KPPU::subtractHalveColours(uint16_t a, uint16_t b) {
    const uint16_t difference = static_cast<uint16_t>(subtractColours(a, b) & 0x7FFF);
    return static_cast<uint16_t>(((difference >> 1) & 0x3DEF) | kMarker);
}

void KPPU::buildWindowMask(KPPU& k) {
    const uint8_t* window = k.mainScreen.aColourWindow;
    if (window[2] == 0xFF && window[3] == 0x00) {
        for (uint8_t& m : s_windowMask) m = 0;
        return;
    }
    for (uint8_t& m : s_windowMask) m = 1;
    for (int i = 0; i < window[1]; ++i)
        for (int x = window[2 + 2 * i]; x <= window[3 + 2 * i]; ++x) s_windowMask[x] = 0;
}

void KPPU::buildGeneralWindowMask(KPPU& k) {
    const uint8_t* sub = k.subScreen.aColourWindow;
    if (sub[2] == 0xFF && sub[3] == 0x00) {
        buildWindowMask(k);
        return;
    }
    for (uint8_t& m : s_windowMask) m = 1;
    for (const uint8_t* window : {sub, static_cast<const uint8_t*>(k.mainScreen.aColourWindow)})
        for (int i = 0; i < window[1]; ++i)
            for (int x = window[2 + 2 * i]; x <= window[3 + 2 * i]; ++x) s_windowMask[x] = 0;
}

void KPPU::composeLines(KPPU& k, uint16_t count) {
    const int factor = k.nRenderState;
    if ((nTitleNumber == 4292 || nTitleNumber == 4293) && k.nTitleMathState != 0) title4292Prologue(k);
    for (int line = 0; line < count; ++line) {
        uint16_t* main = k.mainScreen.pOut;
        if (k.bSubScreenNeeded) {
            composeWithSub(k, main, k.subScreen.pOut, factor);
        } else if (bLinePostProcess && k.nMathHalf == 0) {
            smoothFixedColourLine(k);
            continue;
        } else {
            composeWithFixed(k, main, factor);
        }
        k.mainScreen.pOut += k.nLineStep;
        k.subScreen.pOut += 256 * factor;
    }
}

} // namespace KMRD
