// Line-range renderers 4 and 5: the fast forms of renderer 1 for 256-entry lines. Each layer is
// drawn in bands (runs of up to 8 lines on one tilemap row) by the members of the fast table; a
// fill driver fills and clears the lines before any layer draws into them, the other layers follow
// as soon as their next band lies inside the filled lines, and a line is composited only once every
// layer has drawn it. Renderer 5 also draws the sub screen into the sub work lines.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/LineVectors.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

constexpr uint16_t kMarker = 0x8000;
constexpr int kMaxLines = 240;
constexpr int kSpriteLayer = 4;

bool isEmptySpanMarker(const uint8_t* colourWindow) { return colourWindow[2] == 0xFF && colourWindow[3] == 0x00; }

[[maybe_unused]] bool insideBuffers(const KPPU& k, const void* first, size_t bytes) {
    const auto inside = [&](const void* area, size_t size) {
        const auto* p = static_cast<const uint8_t*>(first);
        const auto* a = static_cast<const uint8_t*>(area);
        return p >= a && p + bytes <= a + size;
    };
    return (k.pCurFrame && inside(k.pCurFrame->aPixelArea, sizeof(k.pCurFrame->aPixelArea))) ||
           inside(KPPU::s_subColourLines, sizeof(KPPU::s_subColourLines)) ||
           inside(KPPU::s_mainDepthLines, sizeof(KPPU::s_mainDepthLines)) ||
           inside(KPPU::s_subDepthLines, sizeof(KPPU::s_subDepthLines));
}

// How the lines of a screen are filled before its layers draw.
enum class Fill { Main, MainBlack, Sub, None };

// One screen's layers for one call: the fill driver, whether the sprites follow it band by band,
// and the other BG layers in drawing order (the last one drawn last on every line).
struct BandPlan {
    KPPU::ScreenState* screen;
    Fill fill;
    uint16_t* colour; // first line of the call
    uint8_t* depth;
    const uint16_t* backdrops; // each line's backdrop from the call's first line; null: nBackdrop
    int driver;
    KPPU::LayerRenderFn driverFn;
    bool spritesFollow;
    KPPU::LayerRenderFn spriteFn;
    int others[4];
    KPPU::LayerRenderFn otherFns[4];
    int otherCount;
};

KPPU::LayerRenderFn fastRenderer(const KPPU::ScreenState& screen, int layer, uint8_t orderBits) {
    return KPPU::s_lineRenderersFast[(screen.aRendererIndex[layer] & 0x3F) | orderBits];
}

// What a fast table entry does with a band: draws it, draws nothing (the empty renderers), or
// follows another contract (the one-line members a restored state may leave in a slot).
enum class Member { Band, Empty, Other };

Member memberKind(KPPU::LayerRenderFn fn) {
    using K = KPPU;
    for (KPPU::LayerRenderFn band : {K::renderLine_0C, K::renderLine_0D, K::renderLine_13, K::renderLine_14,
                                     K::renderLine_19, K::renderLine_1E, K::renderLine_23, K::renderLine_06,
                                     K::renderLine_02})
        if (fn == band) return Member::Band;
    for (KPPU::LayerRenderFn empty : {K::renderLine_01, K::renderLine_0B, K::renderLine_1C, K::renderLine_1D,
                                      K::renderLine_22, K::renderLine_24, K::renderLine_25, K::renderLine_26,
                                      K::renderLine_27})
        if (fn == empty) return Member::Empty;
    return Member::Other;
}

// The kind of a layer's fast member without order bits; the table is constant, so the kinds of its
// first 64 entries are worked out once.
Member layerKind(const KPPU::ScreenState& screen, int layer) {
    static const std::array<Member, 64> kinds = [] {
        std::array<Member, 64> table{};
        for (size_t i = 0; i < table.size(); ++i) table[i] = memberKind(KPPU::s_lineRenderersFast[i]);
        return table;
    }();
    return kinds[screen.aRendererIndex[layer] & 0x3F];
}

// The layers of a draw list that the band members draw (empty kinds left out); false when a
// layer's kind needs the one-line renderers.
bool bandLayers(const KPPU::ScreenState& screen, int* list, int& count) {
    count = 0;
    for (int i = 0; i < screen.nLayerCount; ++i) {
        const int layer = screen.aDrawList[i] & 3;
        const Member kind = layerKind(screen, layer);
        if (kind == Member::Other) return false;
        if (kind == Member::Band) list[count++] = layer;
    }
    return !screen.bSprites || layerKind(screen, kSpriteLayer) == Member::Band;
}

// The given layers in renderer 1's drawing order (first BG layer, sprites, the rest; or sprites
// then the single layer), the first- and last-drawn bits set where `first` and `last` allow them.
BandPlan planLayers(KPPU::ScreenState& screen, Fill fill, uint16_t* colour, uint8_t* depth, const int* list,
                    int count, bool sprites, bool first = true, bool last = true) {
    BandPlan plan{};
    plan.screen = &screen;
    plan.fill = fill;
    plan.colour = colour;
    plan.depth = depth;
    const uint8_t firstBit = first ? 0x40 : 0, lastBit = last ? 0x80 : 0;
    if (count >= 2) {
        plan.driver = list[0];
        plan.driverFn = fastRenderer(screen, list[0], firstBit);
        plan.spritesFollow = sprites;
        plan.spriteFn = fastRenderer(screen, kSpriteLayer, 0);
        for (int i = 1; i < count; ++i) {
            plan.others[plan.otherCount] = list[i];
            plan.otherFns[plan.otherCount++] = fastRenderer(screen, list[i], i == count - 1 ? lastBit : 0);
        }
    } else if (count == 1) {
        if (sprites) {
            plan.driver = kSpriteLayer;
            plan.driverFn = fastRenderer(screen, kSpriteLayer, firstBit);
            plan.others[0] = list[0];
            plan.otherFns[0] = fastRenderer(screen, list[0], lastBit);
            plan.otherCount = 1;
        } else {
            plan.driver = list[0];
            plan.driverFn = fastRenderer(screen, list[0], firstBit | lastBit);
        }
    } else {
        // Without layers the line skipper drives: only fills and compositing happen.
        plan.driver = kSpriteLayer;
        plan.driverFn = sprites ? fastRenderer(screen, kSpriteLayer, firstBit | lastBit) : KPPU::renderLine_02;
    }
    return plan;
}

// The band layers of one screen's draw list (see bandLayers).
struct ScreenLayers {
    bool band = false;
    int list[4] = {};
    int count = 0;
};

ScreenLayers screenLayers(const KPPU::ScreenState& screen) {
    ScreenLayers layers;
    layers.band = bandLayers(screen, layers.list, layers.count);
    return layers;
}

// A screen's whole draw list; false when a layer's kind needs the one-line renderers.
bool planScreen(KPPU::ScreenState& screen, const ScreenLayers& layers, Fill fill, uint16_t* colour, uint8_t* depth,
                BandPlan& plan) {
    if (!layers.band) return false;
    const int count = fill == Fill::MainBlack ? 0 : layers.count;
    plan = planLayers(screen, fill, colour, depth, layers.list, count, fill != Fill::MainBlack && screen.bSprites);
    return true;
}

// Band state of every layer for n lines from `first` (the sprite layer included).
void setUpBands(KPPU& k, const BandPlan& plan, int first, int n) {
    for (int i = 0; i < 4; ++i) {
        KPPU::LayerState& layer = k.layers[i];
        layer.nBandY = static_cast<uint16_t>(first + layer.nScrollY);
        const int row = layer.nBandY & 7;
        const int height = std::min(8, row + n) - row;
        layer.nBandHeight = static_cast<uint16_t>(height);
        layer.nBandStep = static_cast<int16_t>(8 - 256 * height);
        layer.nBandRemaining = static_cast<uint16_t>(n);
        layer.pBandColour = plan.colour;
        layer.pBandDepth = plan.depth;
        layer.pPalette = plan.screen->apPalette[i];
    }
    KPPU::LayerState& sprites = k.layers[kSpriteLayer];
    sprites.nBandRemaining = static_cast<uint16_t>(n);
    sprites.nBandHeight = static_cast<uint16_t>(std::min(n, 8));
    sprites.pBandColour = plan.colour;
    sprites.pBandDepth = plan.depth;
    k.nRenderedLine = static_cast<int16_t>(first);
}

// Renderer 1's main fill of one line: the backdrop inside the colour window spans, black outside.
void fillMainLine(const KPPU& k, const uint8_t* window, uint16_t* line, uint16_t backdrop) {
    int position = 0;
    for (int i = 0; i < window[1]; ++i) {
        const int first = window[2 + 2 * i], last = window[3 + 2 * i];
        if (first > position) lines::fillEntries(line + position, first - position, k.nBackdropFlag);
        if (last >= first) lines::fillEntries(line + first, last + 1 - first, backdrop);
        position = std::max(position, last + 1);
    }
    if (position < 256) lines::fillEntries(line + position, 256 - position, k.nBackdropFlag);
}

void fillLines(const KPPU& k, const BandPlan& plan, int from, int count) {
    if (plan.fill == Fill::None) return;
    uint16_t* colour = plan.colour + 256 * from;
    std::memset(plan.depth + 256 * from, 0, 256 * size_t(count));
    const uint8_t* window = plan.screen->aColourWindow;
    switch (plan.fill) {
    case Fill::MainBlack: lines::fillEntries(colour, 256 * count, k.nBackdropFlag); break;
    case Fill::Main:
        if (plan.backdrops) {
            for (int j = 0; j < count; ++j) {
                const uint16_t backdrop = plan.backdrops[from + j];
                if (isEmptySpanMarker(window)) lines::fillEntries(colour + 256 * j, 256, backdrop);
                else fillMainLine(k, window, colour + 256 * j, backdrop);
            }
        } else if (isEmptySpanMarker(window)) {
            lines::fillEntries(colour, 256 * count, k.nBackdrop);
        } else {
            for (int j = 0; j < count; ++j) fillMainLine(k, window, colour + 256 * j, k.nBackdrop);
        }
        break;
    case Fill::None: break;
    case Fill::Sub: {
        // The fixed colour where compositing reads the sub line; the rest is never read.
        const uint16_t fixed = static_cast<uint16_t>(k.aCgramMath[256] | (k.bMathHalf ? 0 : kMarker));
        lines::fillEntries(colour, 256 * count, fixed);
        break;
    }
    }
}

int drawnLines(const KPPU& k, int layer, int n) { return n - k.layers[layer].nBandRemaining; }

// Draws every band of the plan's layers over n lines; `compose(from, count)` is called for the
// lines that every layer has finished, in order.
template <typename Compose>
void drawBands(KPPU& k, const BandPlan& plan, int n, Compose compose) {
    KPPU::ScreenState& screen = *plan.screen;
    KPPU::LayerState& driver = k.layers[plan.driver];
    KPPU::LayerState& sprites = k.layers[kSpriteLayer];
    int filled = 0, composed = 0;
    while (composed < n) {
        bool progressed = false;
        if (driver.nBandRemaining > 0) {
            const int h = driver.nBandHeight;
            assert(h >= 1 && h <= 8 && filled + h <= n);
            fillLines(k, plan, filled, h);
            filled += h;
            plan.driverFn(k, screen, plan.driver);
            if (plan.spritesFollow && sprites.nBandRemaining > 0) {
                sprites.nBandHeight = static_cast<uint16_t>(h);
                plan.spriteFn(k, screen, kSpriteLayer);
            }
            progressed = true;
        }
        // A layer draws its next band once the band lies inside the filled lines; the last one
        // only behind every other layer, since it may leave the depth line unwritten.
        int done = filled;
        for (int i = 0; i < plan.otherCount; ++i) {
            const int layer = plan.others[i];
            KPPU::LayerState& state = k.layers[layer];
            const int limit = i == plan.otherCount - 1 ? done : filled;
            while (state.nBandRemaining > 0 && drawnLines(k, layer, n) + state.nBandHeight <= limit) {
                assert(state.nBandHeight >= 1 && state.nBandHeight <= 8);
                assert(insideBuffers(k, state.pBandColour, 512 * size_t(state.nBandHeight)));
                const uint16_t before = state.nBandRemaining;
                plan.otherFns[i](k, screen, layer);
                if (state.nBandRemaining >= before) break; // a band member always moves on
                progressed = true;
            }
            done = std::min(done, drawnLines(k, layer, n));
        }
        if (done > composed) {
            compose(composed, done - composed);
            composed = done;
            progressed = true;
        }
        if (!progressed) break; // unreachable with consistent band state
    }
}

// Main lines finished: colour maths against the sub work lines (or the fixed colour), else the
// line pointer moves on. Lines with kept backdrops are composited a run of one backdrop at a time.
void composeMain(KPPU& k, int from, int count, const uint16_t* backdrops) {
    if (!k.bMathActive) {
        k.mainScreen.pOut += 256 * count;
        return;
    }
    k.subScreen.pOut = KPPU::s_subColourLines + 256 * from;
    if (!backdrops) {
        KPPU::composeLines(k, static_cast<uint16_t>(count));
        return;
    }
    const uint16_t backdrop = k.nBackdrop;
    for (int line = from, end = from + count; line < end;) {
        int next = line + 1;
        while (next < end && backdrops[next] == backdrops[line]) ++next;
        k.nBackdrop = backdrops[line];
        KPPU::composeLines(k, static_cast<uint16_t>(next - line));
        line = next;
    }
    k.nBackdrop = backdrop;
}

// Steps shared by both renderers before any drawing: the guards and forced blank. Answers the
// number of lines to draw, or -1 when the call is finished.
void applyGuards(KPPU& k) {
    if (k.nRenderedLine < 0) k.nRenderedLine = 0;
    if (k.nTargetLine < k.nRenderedLine) k.nRenderedLine = k.nTargetLine;
    k.rangeSample = static_cast<uint16_t>(k.nRenderedLine); // where this range starts
}

int prepareCall(KPPU& k) {
    const int total = k.nTargetLine - k.nRenderedLine;
    const int n = std::max(0, std::min<int>(k.nTargetLine, kMaxLines) - k.nRenderedLine);
    if (k.bForcedBlank) {
        const bool holds = KPPU::frameHolds(k, n, 256);
        for (int i = 0; i < total; ++i) {
            if (i < n && holds) std::fill_n(k.mainScreen.pOut, 256, kMarker);
            k.mainScreen.pOut += k.nLineStep;
        }
        k.nRenderedLine = k.nTargetLine;
        return -1;
    }
    return n;
}

// Lines past the end of the frame only move the pointer on, as in renderer 1.
void finishCall(KPPU& k, int first, int n) {
    const int beyond = k.nTargetLine - first - n;
    if (beyond > 0) k.mainScreen.pOut += k.nLineStep * beyond;
    k.nRenderedLine = k.nTargetLine;
    k.subScreen.pOut = KPPU::s_subColourLines;
    k.subScreen.pAux = KPPU::s_subDepthLines;
}

void drawMainScreen(KPPU& k, const BandPlan& plan, int first, int n) {
    KPPU::ScreenState& main = k.mainScreen;
    assert(n == 0 || insideBuffers(k, plan.colour, 512 * size_t(n)));
    setUpBands(k, plan, first, n);
    main.pAux = KPPU::s_mainDepthLines;
    drawBands(k, plan, n, [&](int from, int count) {
        composeMain(k, from, count, plan.backdrops);
        main.pAux += 256 * count;
    });
}

// Positions 0-255 as four 64-bit words.
struct PositionSet {
    uint64_t words[4] = {};
    // Sets positions first..last (nothing when last < first).
    void setRange(int first, int last) {
        for (int w = first >> 6; w <= (last >> 6) && first <= last; ++w) {
            const int from = std::max(first, w * 64) - w * 64, to = std::min(last, w * 64 + 63) - w * 64;
            const uint64_t upTo = to == 63 ? ~uint64_t(0) : (uint64_t(1) << (to + 1)) - 1;
            words[w] |= upTo & ~((uint64_t(1) << from) - 1);
        }
    }
    bool within(const PositionSet& other) const {
        uint64_t outside = 0;
        for (int w = 0; w < 4; ++w)
            outside |= words[w] & ~other.words[w];
        return outside == 0;
    }
    bool meets(const PositionSet& other) const {
        uint64_t any = 0;
        for (int w = 0; w < 4; ++w) any |= words[w] & other.words[w];
        return any != 0;
    }
    PositionSet operator^(const PositionSet& other) const {
        PositionSet result;
        for (int w = 0; w < 4; ++w) result.words[w] = words[w] ^ other.words[w];
        return result;
    }
};

// Positions 0-255 that a span record (count at [1], {first, last} pairs from [2]) covers.
PositionSet positions(const uint8_t* record) {
    PositionSet set;
    for (int i = 0; i < record[1]; ++i) set.setRange(record[2 + 2 * i], record[3 + 2 * i]);
    return set;
}

// Where compositing reads the sub line: the sub colour window spans (all of it for the marker).
PositionSet subSpans(const KPPU::ScreenState& sub) {
    if (!isEmptySpanMarker(sub.aColourWindow)) return positions(sub.aColourWindow);
    PositionSet all;
    all.setRange(0, 255);
    return all;
}

// The sub line of one shared-layer band line: the main entries inside the sub colour window spans,
// the fixed colour where nothing was drawn, and the marker of a sub-screen pixel on every drawn one.
void copyToSubLine(const KPPU& k, int line, uint16_t subFill, uint16_t backdrop) {
    const uint16_t* mainColour = k.mainScreen.pOut + 256 * line;
    const uint8_t* mainDepth = KPPU::s_mainDepthLines + 256 * line;
    uint16_t* colour = KPPU::s_subColourLines + 256 * line;
    uint8_t* depth = KPPU::s_subDepthLines + 256 * line;
    const uint8_t* window = k.subScreen.aColourWindow;
    const bool whole = isEmptySpanMarker(window);
    for (int i = 0; i < (whole ? 1 : window[1]); ++i) {
        const int first = whole ? 0 : window[2 + 2 * i], last = whole ? 255 : window[3 + 2 * i];
        const int n = last - first + 1;
        if ((backdrop & 0x7FFF) != (subFill & 0x7FFF))
            KPPU::copySpanWithBackdrop(depth + first, colour + first, mainDepth + first, mainColour + first, n, subFill);
        else
            KPPU::copySpan(depth + first, colour + first, mainDepth + first, mainColour + first, n);
        for (int x = first; x <= last; ++x) colour[x] = depth[x] ? colour[x] | kMarker : subFill;
    }
}

// How renderer 5 splits the layers of both screens; `share` false when the screens cannot share: a
// shared layer must show the same positions on both screens wherever compositing reads the sub line.
struct Sharing {
    bool share = false;
    bool sharedSprites = false;
    int shared[4] = {}, mainOnly[4] = {}, subOnly[4] = {};
    int sharedCount = 0, mainOnlyCount = 0, subOnlyCount = 0;
};

Sharing decideSharing(const KPPU::ScreenState& main, const KPPU::ScreenState& sub, const ScreenLayers& mainLayers,
                      const ScreenLayers& subLayers) {
    Sharing s;
    if (main.aColourWindow[1] == 0 || !mainLayers.band || !subLayers.band) return s;
    const int *mainList = mainLayers.list, *subList = subLayers.list;
    const int mainCount = mainLayers.count, subCount = subLayers.count;
    for (int i = 0; i < mainCount; ++i) {
        const bool onSub = std::find(subList, subList + subCount, mainList[i]) != subList + subCount;
        (onSub ? s.shared[s.sharedCount++] : s.mainOnly[s.mainOnlyCount++]) = mainList[i];
    }
    for (int i = 0; i < subCount; ++i)
        if (std::find(mainList, mainList + mainCount, subList[i]) == mainList + mainCount)
            s.subOnly[s.subOnlyCount++] = subList[i];
    s.sharedSprites = main.bSprites && sub.bSprites;
    if (s.sharedCount == 0 && !s.sharedSprites) return s;
    const PositionSet reads = subSpans(sub);
    for (int i = 0; i <= s.sharedCount; ++i) {
        const int layer = i < s.sharedCount ? s.shared[i] : kSpriteLayer;
        if (layer == kSpriteLayer && !s.sharedSprites) continue;
        if ((positions(main.aLayerWindow[layer]) ^ positions(sub.aLayerWindow[layer])).meets(reads)) return s;
    }
    s.share = true;
    return s;
}

// Renderer 5 with separate screens: the BG layer that the sub screen draws alone (no sprites), with a
// member that stores the depth of its pixels, and that the main screen draws too, by the same kind
// of member and only where the sub screen draws it. The main screen can take that layer's pixels
// from the sub work lines instead of drawing it again. -1 when there is none.
int borrowableLayer(const KPPU::ScreenState& main, const KPPU::ScreenState& sub,
                    const ScreenLayers& mainLayers, const ScreenLayers& subLayers) {
    if (!mainLayers.band || !subLayers.band || subLayers.count != 1 || sub.bSprites) return -1;
    const int layer = subLayers.list[0];
    if (std::find(mainLayers.list, mainLayers.list + mainLayers.count, layer) ==
        mainLayers.list + mainLayers.count)
        return -1;
    if ((main.aRendererIndex[layer] & 0x3F) != (sub.aRendererIndex[layer] & 0x3F)) return -1;
    using K = KPPU;
    const KPPU::LayerRenderFn subMember = fastRenderer(sub, layer, 0xC0); // the sub plan's only member
    bool storesDepth = false;
    for (KPPU::LayerRenderFn member : {K::renderLine_0C, K::renderLine_13, K::renderLine_14, K::renderLine_19,
                                       K::renderLine_1E, K::renderLine_23})
        storesDepth = storesDepth || subMember == member;
    if (!storesDepth) return -1;
    return positions(main.aLayerWindow[layer]).within(positions(sub.aLayerWindow[layer])) ? layer : -1;
}

// Renderer 5's layer decisions for one call. They depend only on the bytes of the key, which change
// far less often than calls happen (a register written between lines splits the frame into calls),
// so the last decision is kept and reused while the key is unchanged.
struct CallLayers {
    ScreenLayers main, sub;
    Sharing sharing;
    int borrowable = -1;
};

class CallLayerCache {
public:
    const CallLayers& get(const KPPU::ScreenState& main, const KPPU::ScreenState& sub) {
        Key key{};
        fill(key, 0, main);
        fill(key, 1, sub);
        if (!valid_ || std::memcmp(&key, &key_, sizeof(Key)) != 0) {
            value_.main = screenLayers(main);
            value_.sub = screenLayers(sub);
            value_.sharing = decideSharing(main, sub, value_.main, value_.sub);
            value_.borrowable = borrowableLayer(main, sub, value_.main, value_.sub);
            key_ = key;
            valid_ = true;
        }
        return value_;
    }

private:
    // Per screen: everything bandLayers and decideSharing read.
    struct ScreenKey {
        uint8_t nLayerCount;
        uint8_t bSprites;
        uint8_t aDrawList[4];
        uint8_t aRendererIndex[5];
        uint8_t aLayerWindow[5][8];
        uint8_t aColourWindow[8];
    };
    struct Key {
        ScreenKey screens[2];
    };
    static void fill(Key& key, int i, const KPPU::ScreenState& screen) {
        ScreenKey& k = key.screens[i];
        k.nLayerCount = screen.nLayerCount;
        k.bSprites = screen.bSprites;
        std::memcpy(k.aDrawList, screen.aDrawList, sizeof(k.aDrawList));
        std::memcpy(k.aRendererIndex, screen.aRendererIndex, sizeof(k.aRendererIndex));
        std::memcpy(k.aLayerWindow, screen.aLayerWindow, sizeof(k.aLayerWindow));
        std::memcpy(k.aColourWindow, screen.aColourWindow, sizeof(k.aColourWindow));
    }
    bool valid_ = false;
    Key key_{};
    CallLayers value_;
};

const CallLayers& callLayers(const KPPU& k) {
    static thread_local CallLayerCache cache;
    return cache.get(k.mainScreen, k.subScreen);
}

// Renderer 5 with layers shown on both screens: those are drawn once into the main lines and copied
// to the sub work lines, then the sub-only layers draw into the sub lines and the main-only ones into
// the main lines. Answers false (nothing drawn) when the screens cannot share.
bool drawSharing(KPPU& k, const Sharing& s, int first, int n, const uint16_t* backdrops) {
    KPPU::ScreenState& main = k.mainScreen;
    KPPU::ScreenState& sub = k.subScreen;
    if (!s.share) return false;
    const int *shared = s.shared, *mainOnly = s.mainOnly, *subOnly = s.subOnly;
    const int sharedCount = s.sharedCount, mainOnlyCount = s.mainOnlyCount, subOnlyCount = s.subOnlyCount;
    const bool sharedSprites = s.sharedSprites;

    BandPlan sharedPlan = planLayers(main, Fill::Main, main.pOut, KPPU::s_mainDepthLines, shared, sharedCount,
                                     sharedSprites, true, false);
    sharedPlan.backdrops = backdrops;
    setUpBands(k, sharedPlan, first, n);
    drawBands(k, sharedPlan, n, [](int, int) {});
    const uint16_t subFill = static_cast<uint16_t>(k.aCgramMath[256] | (k.bMathHalf ? 0 : kMarker));
    for (int line = 0; line < n; ++line) copyToSubLine(k, line, subFill, backdrops ? backdrops[line] : k.nBackdrop);

    const bool subSprites = sub.bSprites && !sharedSprites;
    if (subOnlyCount > 0 || subSprites) {
        const BandPlan subPlan = planLayers(sub, Fill::None, KPPU::s_subColourLines, KPPU::s_subDepthLines, subOnly,
                                            subOnlyCount, subSprites, false, true);
        setUpBands(k, subPlan, first, n);
        drawBands(k, subPlan, n, [](int, int) {});
    }
    BandPlan mainPlan = planLayers(main, Fill::None, main.pOut, KPPU::s_mainDepthLines, mainOnly, mainOnlyCount,
                                   main.bSprites && !sharedSprites, false, true);
    mainPlan.backdrops = backdrops;
    setUpBands(k, mainPlan, first, n);
    main.pAux = KPPU::s_mainDepthLines;
    drawBands(k, mainPlan, n, [&](int from, int count) {
        composeMain(k, from, count, mainPlan.backdrops);
        main.pAux += 256 * count;
    });
    return true;
}

// The main plan's member of the borrowable layer becomes a copy from the sub work lines, where both
// screens draw it with the same colours. Only a member that follows the band driver is replaced: the
// driver fills the lines first, and the first-drawn members store without the depth rule.
void borrowSubLayer(const KPPU& k, int layer, BandPlan& plan) {
    if (layer < 0 || k.mainScreen.apPalette[layer] != k.subScreen.apPalette[layer]) return;
    for (int i = 0; i < plan.otherCount; ++i) {
        if (plan.others[i] != layer) continue;
        plan.otherFns[i] =
            plan.otherFns[i] == KPPU::renderLine_0D ? KPPU::copyBandFromSubLast : KPPU::copyBandFromSub;
    }
}

// Title 4368: the 48 lines of an interlaced mode 1 frame start drawn once, each shown twice.
void doubleTitle4368Lines(KPPU& k) {
    uint16_t* frame = k.pCurFrame->pPixels;
    for (int j = 47; j >= 0; --j) {
        std::memmove(frame + 256 * (2 * j + 1), frame + 256 * j, 512);
        std::memmove(frame + 256 * (2 * j), frame + 256 * j, 512);
        std::memmove(KPPU::s_mainDepthLines + 256 * (2 * j + 1), KPPU::s_mainDepthLines + 256 * j, 256);
        std::memmove(KPPU::s_mainDepthLines + 256 * (2 * j), KPPU::s_mainDepthLines + 256 * j, 256);
    }
}

// Each line's kept backdrop from line `first` on (kept up to the call's last line), or null when
// every line takes nBackdrop. A line counter below 0 (only a restored state holds one) keeps none.
const uint16_t* keptBackdrops(const KPPU& k, int first) {
    return first >= 0 && k.nBackdropLinesEnd > first ? k.aLineBackdrops + first : nullptr;
}

// Renderer 1 for a call the band members cannot draw, a run of one kept backdrop at a time.
void drawWithRenderer1(KPPU& k) {
    if (k.nBackdropLinesEnd > k.nRenderedLine) KPPU::renderBackdropRuns(k, KPPU::renderLines1);
    else KPPU::renderLines1(k);
}

// The main screen's plan; false when renderer 1 must draw the call instead.
bool planMain(KPPU& k, const ScreenLayers& layers, BandPlan& plan) {
    KPPU::ScreenState& main = k.mainScreen;
    const Fill fill = main.aColourWindow[1] == 0 ? Fill::MainBlack : Fill::Main;
    return k.nLineStep == 256 && planScreen(main, layers, fill, main.pOut, KPPU::s_mainDepthLines, plan);
}

} // namespace

void KPPU::renderLines4(KPPU& k) {
    const bool doubling = nTitleNumber == 4368 && k.bInterlace && k.nBgMode == 1 && k.nRenderedLine == 0 &&
                          k.nTargetLine == 48;
    applyGuards(k);
    BandPlan plan;
    if (!planMain(k, screenLayers(k.mainScreen), plan)) {
        drawWithRenderer1(k); // a restored state with another line width or one-line layer kinds
        return;
    }
    const int n = prepareCall(k);
    if (n < 0) return;
    const int first = k.nRenderedLine;
    plan.backdrops = keptBackdrops(k, first);
    if (n > 0 && KPPU::frameHolds(k, n, 256)) drawMainScreen(k, plan, first, n);
    else k.mainScreen.pOut += k.nLineStep * n;
    finishCall(k, first, n);
    if (doubling && k.pCurFrame) doubleTitle4368Lines(k);
}

void KPPU::renderLines5(KPPU& k) {
    applyGuards(k);
    const CallLayers& layers = callLayers(k);
    BandPlan plan, subPlan;
    if (!planMain(k, layers.main, plan) ||
        !planScreen(k.subScreen, layers.sub, Fill::Sub, s_subColourLines, s_subDepthLines, subPlan)) {
        drawWithRenderer1(k);
        return;
    }
    const int n = prepareCall(k);
    if (n < 0) return;
    const int first = k.nRenderedLine;
    plan.backdrops = keptBackdrops(k, first);
    if (n > 0 && KPPU::frameHolds(k, n, 256)) {
        if (drawSharing(k, layers.sharing, first, n, plan.backdrops)) {
            finishCall(k, first, n);
            return;
        }
        // Separate screens: the sub screen first, all of it, into the sub work lines; then the main
        // screen, whose finished lines are composited against them.
        setUpBands(k, subPlan, first, n);
        drawBands(k, subPlan, n, [](int, int) {});
        borrowSubLayer(k, layers.borrowable, plan);
        drawMainScreen(k, plan, first, n);
    } else {
        k.mainScreen.pOut += k.nLineStep * n;
    }
    finishCall(k, first, n);
}

} // namespace KMRD
