// Windows: the visible segments of every layer on both screens after the two windows and the
// colour window. The window edges cut the line into at most five intervals inside which no window
// starts or ends, so every user's shape is a set of those intervals (a 5-bit mask here), and
// complement and intersection are bit operations. Bounds are kept as 16-bit values (0-256)
// while segments are formed; only the u8 {first, last} pairs are stored.
#include <algorithm>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/PpuInternal.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

constexpr int kUsers = 6; // BG1-BG4, sprites, colour window
constexpr int kColourUser = 5;

struct Intervals {
    int count;
    uint16_t start[5]; // interval i covers start[i] .. start[i + 1] - 1 (the last ends at 255)
    uint8_t inWindow1; // bit i: interval i lies inside window 1
    uint8_t inWindow2;
    uint8_t all() const { return static_cast<uint8_t>((1 << count) - 1); }
    int end(int i) const { return i + 1 < count ? start[i + 1] - 1 : 255; }
};

Intervals cutLine(const KPPU& k) {
    const int left1 = k.aWindowEdge[0], right1 = k.aWindowEdge[1];
    const int left2 = k.aWindowEdge[2], right2 = k.aWindowEdge[3];
    uint16_t cuts[6];
    int n = 0;
    cuts[n++] = 0;
    for (auto [left, right] : {std::pair{left1, right1}, std::pair{left2, right2}}) {
        if (right < left) continue;
        if (left > 0) cuts[n++] = static_cast<uint16_t>(left);
        if (right < 255) cuts[n++] = static_cast<uint16_t>(right + 1);
    }
    for (int i = 1; i < n; ++i) // at most five values
        for (int j = i; j > 0 && cuts[j - 1] > cuts[j]; --j) std::swap(cuts[j - 1], cuts[j]);
    Intervals iv{};
    for (int i = 0; i < n; ++i)
        if (iv.count == 0 || cuts[i] != iv.start[iv.count - 1]) iv.start[iv.count++] = cuts[i];
    for (int i = 0; i < iv.count; ++i) {
        const int x = iv.start[i];
        if (x >= left1 && x <= right1) iv.inWindow1 |= static_cast<uint8_t>(1 << i);
        if (x >= left2 && x <= right2) iv.inWindow2 |= static_cast<uint8_t>(1 << i);
    }
    return iv;
}

// Where a user is not masked, from its selection nibble and logic.
uint8_t userShape(const Intervals& iv, int select, int logic) {
    const bool on1 = select & 2, on2 = select & 8;
    const uint8_t all = iv.all();
    const uint8_t w1 = (select & 1) ? (~iv.inWindow1 & all) : iv.inWindow1;
    const uint8_t w2 = (select & 4) ? (~iv.inWindow2 & all) : iv.inWindow2;
    uint8_t masked;
    if (on1 && on2) {
        switch (logic) {
        case 0: masked = w1 | w2; break;
        case 1: masked = w1 & w2; break;
        case 2: masked = w1 ^ w2; break;
        default: masked = static_cast<uint8_t>(~(w1 ^ w2)); break;
        }
    } else if (on1) {
        masked = w1;
    } else if (on2) {
        masked = w2;
    } else {
        masked = 0;
    }
    return static_cast<uint8_t>(~masked & all);
}

// Record: shape mask, segment count, then up to three {first, last} pairs.
void storeRecord(const Intervals& iv, uint8_t shape, uint8_t* record) {
    record[0] = shape;
    int count = 0;
    for (int i = 0; i < iv.count;) {
        if (!((shape >> i) & 1)) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < iv.count && ((shape >> (j + 1)) & 1)) ++j;
        record[2 + 2 * count] = static_cast<uint8_t>(iv.start[i]);
        record[3 + 2 * count] = static_cast<uint8_t>(iv.end(j));
        ++count;
        i = j + 1;
    }
    record[1] = static_cast<uint8_t>(count);
}

// Layers (bits 0-4) whose record on this screen has no segment.
uint8_t hiddenLayers(const KPPU::ScreenState& screen) {
    uint8_t hidden = 0;
    for (int layer = 0; layer < 5; ++layer)
        if (screen.aLayerWindow[layer][1] == 0) hidden |= static_cast<uint8_t>(1 << layer);
    return hidden;
}

} // namespace

void KPPU::updateWindows(KPPU& k) {
    // The arrangement of the two windows, kept for the record: A starts further left (on equal
    // starts it ends first), B is the other.
    const int l1 = k.aWindowEdge[0], r1 = k.aWindowEdge[1], l2 = k.aWindowEdge[2], r2 = k.aWindowEdge[3];
    const bool has1 = r1 >= l1, has2 = r2 >= l2;
    k.nWindowSwap = 0;
    uint16_t b[4] = {0, 0, 0, 0};
    if (has1 || has2) {
        int aL = l1, aR = r1, bL = l2, bR = r2;
        if (!has1 || (has2 && (l2 < l1 || (l2 == l1 && r2 < r1)))) {
            std::swap(aL, bL);
            std::swap(aR, bR);
            k.nWindowSwap = 2;
        }
        b[0] = static_cast<uint16_t>(aL);
        if (!(has1 && has2)) {
            b[1] = static_cast<uint16_t>(aR + 1);
            k.nWindowCase = 1;
        } else if (aR < bL) {
            b[1] = static_cast<uint16_t>(aR + 1), b[2] = static_cast<uint16_t>(bL), b[3] = static_cast<uint16_t>(bR + 1);
            k.nWindowCase = 2;
        } else if (bR <= aR) {
            b[1] = static_cast<uint16_t>(bL), b[2] = static_cast<uint16_t>(bR + 1), b[3] = static_cast<uint16_t>(aR + 1);
            k.nWindowCase = 3;
        } else {
            b[1] = static_cast<uint16_t>(bL), b[2] = static_cast<uint16_t>(aR + 1), b[3] = static_cast<uint16_t>(bR + 1);
            k.nWindowCase = 4;
        }
    } else {
        k.nWindowCase = 0;
    }
    for (int i = 0; i < 4; ++i) k.aWindowBound[i] = static_cast<uint8_t>(b[i]); // 256 wraps to 0
    buildWindowState(k);
    if (nTitleNumber == 4292 || nTitleNumber == 4293) titleColourMathFix(k);
}

void KPPU::buildWindowState(KPPU& k) {
    const Intervals iv = cutLine(k);
    for (int u = 0; u < kUsers; ++u)
        k.aWindowShape[u] = userShape(iv, (k.nWindowSel >> (4 * u)) & 15, (k.nWindowLogic >> (2 * u)) & 3);

    const uint8_t hiddenBefore[2] = {hiddenLayers(k.subScreen), hiddenLayers(k.mainScreen)};
    const uint8_t neededBefore = k.bSubScreenNeeded;
    uint8_t subHidden = 0;
    for (ScreenState* screen : {&k.subScreen, &k.mainScreen}) {
        const uint8_t colourShape = k.aWindowShape[kColourUser];
        uint8_t colour;
        switch (screen->nColourWindowMode & 3) {
        case 0: colour = iv.all(); break;
        case 1: colour = static_cast<uint8_t>(~colourShape & iv.all()); break;
        case 2: colour = colourShape; break;
        default: colour = 0; break;
        }
        storeRecord(iv, colour, screen->aColourWindow);
        for (int layer = 0; layer < 5; ++layer) {
            const uint8_t shape = (screen->nWindowLayers >> layer) & 1 ? k.aWindowShape[layer] & colour : colour;
            storeRecord(iv, shape, screen->aLayerWindow[layer]);
        }
        if (screen == &k.subScreen) subHidden = hiddenLayers(*screen);
    }

    ScreenState& sub = k.subScreen;
    sub.nLayersAvail = static_cast<uint8_t>(ppu::kModeLayers[k.nBgMode & 7] & ~subHidden);
    sub.nLayersEff = sub.nLayersReg & sub.nLayersAvail;
    k.bSubHasLayers = sub.nLayersEff != 0;
    ppu::updateMathHalf(k);
    k.bMathActive = sub.aColourWindow[1] != 0 && k.nMathLayers != 0;
    ppu::updateSubScreenNeeded(k);
    selectLineRenderer(k);
    const uint8_t copies = ppu::mathCopiesWanted(k);
    if (copies != k.bMathCopies) {
        k.bMathCopies = copies;
        updateColourMath(k);
    }

    // A layer hidden or shown by the windows leaves or joins its screen's draw list.
    const bool subNowNeeded = k.bSubScreenNeeded && !neededBefore;
    if (hiddenBefore[0] != subHidden || hiddenBefore[1] != hiddenLayers(k.mainScreen) || subNowNeeded) {
        buildDrawList(k, k.mainScreen);
        if (k.bSubScreenNeeded) buildDrawList(k, k.subScreen);
        buildRenderers(k);
    }
}

void KPPU::setWindowSelect(KPPU& k, int index, uint32_t value) {
    const int shift = 8 * (index % 3);
    const uint32_t old = (k.nWindowSel >> shift) & 0xFF;
    if (bAcceleratorFitted && old == (value & 0xFF)) return;
    k.nWindowSel = (k.nWindowSel & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
    if (k.nWindowSel == k.nWindowSelDone) return;
    k.nWindowSelDone = k.nWindowSel;
    renderPending(k);
    buildWindowState(k);
}

void KPPU::setWindowLogic(KPPU& k, int index, uint32_t value) {
    const int shift = 8 * (index & 1);
    const uint32_t old = (k.nWindowLogic >> shift) & 0xFF;
    if (bAcceleratorFitted && old == (value & 0xFF)) return;
    k.nWindowLogic = static_cast<uint16_t>((k.nWindowLogic & ~(0xFFu << shift)) | ((value & 0xFF) << shift));
    if (k.nWindowLogic == k.nWindowLogicDone) return;
    k.nWindowLogicDone = k.nWindowLogic;
    renderPending(k);
    buildWindowState(k);
}

void KPPU::setWindowEdge(KPPU& k, int index, uint32_t value) {
    renderPending(k);
    k.aWindowEdge[index & 3] = static_cast<uint8_t>(value);
    updateWindows(k);
}

} // namespace KMRD
