// Line compositing: the console's colour maths applied in place to drawn main lines, against the
// sub line or the fixed colour, inside the sub screen's colour window spans; outside them the main
// entries get the marker bit (final).
#include <simde/arm/neon.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

constexpr uint16_t kCompositeMarker = 0x8000;

using Vec = simde_uint16x8_t;

inline uint16_t average(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>((((a >> 1) & 0x3DEF) + ((b >> 1) & 0x3DEF) + (a & b & 0x0421)) | kCompositeMarker);
}
inline uint16_t halve(uint16_t a) { return static_cast<uint16_t>(((a >> 1) & 0x3DEF) | kCompositeMarker); }

// The colour rules eight entries at a time; each equals its scalar form lane by lane.
inline Vec splat(uint16_t v) { return simde_vdupq_n_u16(v); }
inline Vec halveV(Vec a) { return simde_vorrq_u16(simde_vandq_u16(simde_vshrq_n_u16(a, 1), splat(0x3DEF)), splat(kCompositeMarker)); }
inline Vec averageV(Vec a, Vec b) {
    const Vec sum = simde_vaddq_u16(simde_vaddq_u16(simde_vandq_u16(simde_vshrq_n_u16(a, 1), splat(0x3DEF)),
                                                    simde_vandq_u16(simde_vshrq_n_u16(b, 1), splat(0x3DEF))),
                                    simde_vandq_u16(simde_vandq_u16(a, b), splat(0x0421)));
    return simde_vorrq_u16(sum, splat(kCompositeMarker));
}
// Signed minimum of lanes below 0x8000 (one instruction on SSE2, which has no unsigned one).
inline Vec minSmall(Vec a, Vec b) {
    return simde_vreinterpretq_u16_s16(simde_vminq_s16(simde_vreinterpretq_s16_u16(a), simde_vreinterpretq_s16_u16(b)));
}
// Red and green saturate at their channel; the top five bits and b's bit 15 add up to at most 0xFC00.
// The top sum is a multiple of 0x400: with b's low ten bits set it stays below 0x10000 exactly when
// it is at most 0xFC00, and a sum past that saturates to 0xFFFF, so masking gives the minimum.
// KeepTopOfA also carries a's bit 15 into the top sum (the same sum where a has none).
template <bool KeepTopOfA = false>
inline Vec addV(Vec a, Vec b) {
    const Vec red = minSmall(simde_vaddq_u16(simde_vandq_u16(a, splat(31)), simde_vandq_u16(b, splat(31))), splat(31));
    const Vec green = minSmall(simde_vaddq_u16(simde_vandq_u16(a, splat(0x3E0)), simde_vandq_u16(b, splat(0x3E0))),
                               splat(0x3E0));
    const Vec top = simde_vandq_u16(simde_vqaddq_u16(simde_vandq_u16(a, splat(KeepTopOfA ? 0xFC00 : 0x7C00)),
                                                     simde_vorrq_u16(b, splat(0x3FF))),
                                    splat(0xFC00));
    return simde_vorrq_u16(simde_vorrq_u16(red, green), top);
}
// Lanes of m with the marker (all ones where it is set).
inline Vec markedLanes(Vec m) {
    // The marker is the top bit: an arithmetic shift spreads it over the lane.
    return simde_vreinterpretq_u16_s16(simde_vshrq_n_s16(simde_vreinterpretq_s16_u16(m), 15));
}
inline Vec subtractV(Vec a, Vec b) {
    const auto channel = [&](uint16_t mask) {
        return simde_vqsubq_u16(simde_vandq_u16(a, splat(mask)), simde_vandq_u16(b, splat(mask)));
    };
    return simde_vorrq_u16(simde_vorrq_u16(channel(31), channel(0x3E0)), simde_vorrq_u16(channel(0x7C00), splat(kCompositeMarker)));
}
inline Vec subtractHalveV(Vec a, Vec b) {
    return simde_vorrq_u16(simde_vandq_u16(simde_vshrq_n_u16(subtractV(a, b), 1), splat(0x3DEF)), splat(kCompositeMarker));
}
// Lanes of b where the marker bit of `select` is set, of a elsewhere.
inline Vec byMarker(Vec select, Vec a, Vec b) { return simde_vbslq_u16(markedLanes(select), b, a); }

// The colour rules as pairs of a scalar and a vector form.
struct Add {
    static uint16_t one(uint16_t m, uint16_t s) { return KPPU::addColours(m, s); }
    static Vec eight(Vec m, Vec s) { return addV(m, s); }
    // Marked main entries unchanged without a select: their operand is cleared and the sum keeps
    // their top bits, marker included.
    static Vec eightUnlessMarked(Vec m, Vec s) { return addV<true>(m, simde_vbicq_u16(s, markedLanes(m))); }
};
struct Subtract {
    static uint16_t one(uint16_t m, uint16_t s) { return KPPU::subtractColours(m, s); }
    static Vec eight(Vec m, Vec s) { return subtractV(m, s); }
};
struct SubtractHalve {
    static uint16_t one(uint16_t m, uint16_t s) { return KPPU::subtractHalveColours(m, s); }
    static Vec eight(Vec m, Vec s) { return subtractHalveV(m, s); }
};
struct Average {
    static uint16_t one(uint16_t m, uint16_t s) { return average(m, s); }
    static Vec eight(Vec m, Vec s) { return averageV(m, s); }
};
struct HalveOperand {
    static uint16_t one(uint16_t, uint16_t s) { return halve(s); }
    static Vec eight(Vec, Vec s) { return halveV(s); }
};
struct HalveMain {
    static uint16_t one(uint16_t m, uint16_t) { return halve(m); }
    static Vec eight(Vec m, Vec) { return halveV(m); }
};
struct Operand {
    static uint16_t one(uint16_t, uint16_t s) { return s; }
    static Vec eight(Vec, Vec s) { return s; }
};
// Where the fixed colour stands in (no marker on the sub entry) the sum is not halved.
struct AddHalveSub {
    static uint16_t one(uint16_t m, uint16_t s) {
        return (s & kCompositeMarker) ? average(m, s) : KPPU::addColours(m, static_cast<uint16_t>(s | kCompositeMarker));
    }
    static Vec eight(Vec m, Vec s) { return byMarker(s, addV(m, simde_vorrq_u16(s, splat(kCompositeMarker))), averageV(m, s)); }
};
struct SubtractHalveSub {
    static uint16_t one(uint16_t m, uint16_t s) {
        return (s & kCompositeMarker) ? KPPU::subtractHalveColours(m, s) : KPPU::subtractColours(m, s);
    }
    static Vec eight(Vec m, Vec s) { return byMarker(s, subtractV(m, s), subtractHalveV(m, s)); }
};

void markRange(uint16_t* line, int from, int to) {
    int i = from;
    for (; i + 8 <= to; i += 8) simde_vst1q_u16(line + i, simde_vorrq_u16(simde_vld1q_u16(line + i), splat(kCompositeMarker)));
    for (; i < to; ++i) line[i] |= kCompositeMarker;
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

// Op's eight lanes where m has no marker, m where it has.
template <typename Op>
inline Vec unlessMarked(Vec m, Vec operand) {
    if constexpr (requires { Op::eightUnlessMarked(m, operand); }) return Op::eightUnlessMarked(m, operand);
    else return byMarker(m, Op::eight(m, operand), m);
}

// Every entry without the marker in [from, to) becomes Op(m, operand at the same index).
template <typename Op>
void applyRange(uint16_t* main, const uint16_t* sub, int from, int to) {
    int i = from;
    for (; i + 8 <= to; i += 8) {
        const Vec m = simde_vld1q_u16(main + i);
        simde_vst1q_u16(main + i, unlessMarked<Op>(m, simde_vld1q_u16(sub + i)));
    }
    for (; i < to; ++i)
        if (!(main[i] & kCompositeMarker)) main[i] = Op::one(main[i], sub[i]);
}
template <typename Op>
void applyFixed(uint16_t* main, uint16_t fixed, int from, int to) {
    const Vec f = splat(fixed);
    int i = from;
    for (; i + 8 <= to; i += 8) {
        const Vec m = simde_vld1q_u16(main + i);
        simde_vst1q_u16(main + i, unlessMarked<Op>(m, f));
    }
    for (; i < to; ++i)
        if (!(main[i] & kCompositeMarker)) main[i] = Op::one(main[i], fixed);
}

void composeWithSub(KPPU& k, uint16_t* main, const uint16_t* sub, int factor) {
    const uint8_t* window = k.subScreen.aColourWindow;
    if (k.nMathLayers == 0x20 && k.nBackdrop == k.nBackdropFlag) {
        // Only a black backdrop takes part: the sub pixel shows through, halved when halving is on.
        if (k.bMathHalf)
            walkSpans(window, factor, main, [&](int a, int b) { applyRange<HalveOperand>(main, sub, a, b); });
        else
            walkSpans(window, factor, main, [&](int a, int b) { applyRange<Operand>(main, sub, a, b); });
        return;
    }
    switch (k.nMathHalf & 3) {
    case 0:
        walkSpans(window, factor, main, [&](int a, int b) { applyRange<Add>(main, sub, a, b); });
        break;
    case 1:
        if (bGeneralRendererA) {
            const uint8_t* mask = KPPU::s_windowMask;
            walkSpans(window, factor, main, [&](int a, int b) {
                for (int i = a; i < b; ++i) {
                    if (mask[i / factor]) main[i] = KPPU::addColours(main[i], sub[i]);
                    else if (!(main[i] & kCompositeMarker)) main[i] = AddHalveSub::one(main[i], sub[i]);
                }
            });
        } else {
            walkSpans(window, factor, main, [&](int a, int b) { applyRange<AddHalveSub>(main, sub, a, b); });
        }
        break;
    case 2:
        walkSpans(window, factor, main, [&](int a, int b) { applyRange<Subtract>(main, sub, a, b); });
        break;
    default:
        walkSpans(window, factor, main, [&](int a, int b) { applyRange<SubtractHalveSub>(main, sub, a, b); });
        break;
    }
}

void composeWithFixed(KPPU& k, uint16_t* main, int factor) {
    const uint8_t* window = k.subScreen.aColourWindow;
    const uint16_t fixed = k.aCgramNoMath[256];
    if (k.aCgram[256] == 0) {
        if (!k.bMathHalf) return; // adding or subtracting black changes nothing, markers included
        walkSpans(window, factor, main, [&](int a, int b) { applyFixed<HalveMain>(main, fixed, a, b); });
        return;
    }
    switch (k.nMathHalf & 3) {
    case 0: walkSpans(window, factor, main, [&](int a, int b) { applyFixed<Add>(main, fixed, a, b); }); break;
    case 1: walkSpans(window, factor, main, [&](int a, int b) { applyFixed<Average>(main, fixed, a, b); }); break;
    case 2: walkSpans(window, factor, main, [&](int a, int b) { applyFixed<Subtract>(main, fixed, a, b); }); break;
    default:
        walkSpans(window, factor, main, [&](int a, int b) { applyFixed<SubtractHalve>(main, fixed, a, b); });
        break;
    }
}

// Titles 4292 and 4293: where the sub line holds a drawn pixel, it is dropped and the main entry
// becomes black (final) or the fixed colour (taking part).
void title4292Prologue(KPPU& k) {
    uint16_t* main = k.mainScreen.pOut;
    uint16_t* sub = k.subScreen.pOut;
    for (int x = 0; x < 256; ++x) {
        if (!(sub[x] & kCompositeMarker)) continue;
        sub[x] = 0;
        main[x] = (main[x] & kCompositeMarker) ? 0 : k.aCgramNoMath[256];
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
    return static_cast<uint16_t>((red > 0 ? red : 0) | (green > 0 ? green : 0) | (blue > 0 ? blue : 0) | kCompositeMarker);
}

uint16_t KPPU::subtractHalveColours(uint16_t a, uint16_t b) {
    const uint16_t difference = static_cast<uint16_t>(subtractColours(a, b) & 0x7FFF);
    return static_cast<uint16_t>(((difference >> 1) & 0x3DEF) | kCompositeMarker);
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
