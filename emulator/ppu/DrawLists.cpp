// Which layers each screen draws, in which order, and the renderer each slot holds.
#include <cstring>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/PpuInternal.h"
#include "emulator/ppu/TitleRenderData.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

// aLayerWindow[layer][1] is the count of window spans, so a layer with no span on the line counts
// as hidden.
bool visible(const KPPU::ScreenState& screen, int layer) { return screen.aLayerWindow[layer][1] != 0; }

// Steps 1-4 of the renderer rebuild for one screen.
void assignRenderers(KPPU::ScreenState& screen) {
    // The top two bits are cleared so only the low six name a base renderer. Flag 0x40 marks the
    // slot recorded as nFirstLayer, 0x80 the last layer of the list, and 0xC0 a slot that is both.
    for (uint8_t& byte : screen.aRendererIndex) byte &= 0x3F;
    const int count = screen.nLayerCount;
    uint8_t* const index = screen.aRendererIndex;
    const uint8_t* list = screen.aDrawList;
    if (!screen.bSprites) {
        if (count == 1) index[list[0]] |= 0xC0;
        else if (count > 1) {
            index[list[0]] |= 0x40;
            index[list[count - 1]] |= 0x80;
        }
        // Slot 4 is the sprite slot; it stands in as the first layer when nothing is drawn.
        screen.nFirstLayer = count ? list[0] : 4;
    } else if (count == 0) {
        index[4] |= 0xC0;
        screen.nFirstLayer = 4;
    } else if (count == 1) {
        index[4] |= 0x40;
        index[list[0]] |= 0x80;
        screen.nFirstLayer = 4;
    } else {
        index[list[0]] |= 0x40;
        index[list[count - 1]] |= 0x80;
        screen.nFirstLayer = list[0];
    }
    // Only listed layers get new renderers; slots left off the list keep their old pointers. The
    // sprite slot is set every time.
    for (int i = 0; i < count; ++i) {
        const KPPU::LineRenderer& r = KPPU::s_lineRenderers[index[list[i]]];
        screen.apRenderer[list[i]] = r.function;
        screen.aRendererId[list[i]] = static_cast<uint8_t>(r.id);
    }
    const KPPU::LineRenderer& sprites = KPPU::s_lineRenderers[index[4]];
    screen.apRenderer[4] = sprites.function;
    screen.aRendererId[4] = static_cast<uint8_t>(sprites.id);
}

} // namespace

void KPPU::buildDrawList(KPPU& k, ScreenState& screen) {
    // The main screen uses its register bits directly; the sub screen uses them masked by
    // nLayersAvail.
    const uint8_t enabled = &screen == &k.mainScreen ? screen.nLayersReg : screen.nLayersEff;
    int n = 0;
    if (k.nBgMode == 7) {
        // In mode 7, BG1 alone fills slot 0. With ExtBg, slot 1 is drawn if BG2 is enabled and
        // visible, or if BG2 is off but BG1 is on and BG1's window is visible.
        if (!k.bExtBg) {
            if ((enabled & 1) && visible(screen, 0)) screen.aDrawList[n++] = 0;
        } else if (((enabled & 2) && visible(screen, 1)) || (!(enabled & 2) && (enabled & 1) && visible(screen, 0))) {
            screen.aDrawList[n++] = 1;
        }
    } else {
        // kModeLayers is the mode's layer bitmask. The list comes out in ascending layer order.
        const int layers = ppu::kModeLayers[k.nBgMode];
        for (int layer = 0; layer < 4; ++layer)
            if ((layers >> layer) & 1 && (enabled >> layer) & 1 && visible(screen, layer))
                screen.aDrawList[n++] = static_cast<uint8_t>(layer);
    }
    screen.nLayerCount = static_cast<uint8_t>(n);
    // Any bit from 4 up enables sprites.
    screen.bSprites = (enabled >> 4) != 0 && visible(screen, 4);
}

void KPPU::rebuildRenderers(KPPU& k) {
    assignRenderers(k.mainScreen);
    if (k.bSubScreenNeeded) assignRenderers(k.subScreen);
}

void KPPU::buildRenderers(KPPU& k) {
    rebuildRenderers(k);
    updateTileCacheNeed(k);
}

void KPPU::setMainLayers(KPPU& k, uint32_t value) {
    value &= 0xFF;
    // Only with the accelerator fitted is an unchanged value skipped; otherwise pending lines are
    // flushed and everything is rebuilt.
    if (bAcceleratorFitted && value == k.mainScreen.nLayersReg) return;
    const bool extBgBlanked = k.nBgMode == 7 && k.bExtBg && k.bForcedBlank;
    if ((nTitleNumber == 4228 || nTitleNumber == 4380) && extBgBlanked && (value & 1)) value = (value & 0xFE) | 2;
    if ((nTitleNumber == 4332 || nTitleNumber == 4333) && (value == 0x11 || value == 0x12) &&
        ppu::matchesTitle4332Screen(k)) {
        LayerState& bg2 = k.layers[1];
        // Bit 1 gives BG2 depths 10/0x1A, otherwise 6/6, before the BG1 bit is moved to BG2.
        if (value & 1) bg2.nDepthLow = 10, bg2.nDepthHigh = 0x1A;
        else bg2.nDepthLow = 6, bg2.nDepthHigh = 6;
        value = (value & 0xFE) | 2;
    }
    // Lines already due are drawn with the old layers before the register changes.
    renderPending(k);
    k.mainScreen.nLayersReg = static_cast<uint8_t>(value);
    // In mode 7, BG2's low depth is 15 with BG1 enabled (1*9+6) and 6 without.
    if (k.nBgMode == 7) k.layers[1].nDepthLow = static_cast<uint8_t>((value & 1) * 9 + 6);
    buildDrawList(k, k.mainScreen);
    buildRenderers(k);
}

void KPPU::setSubLayers(KPPU& k, uint32_t value) {
    value &= 0xFF;
    ScreenState& sub = k.subScreen;
    // Unlike the main-screen write, an unchanged value always returns before any flush.
    if (value == sub.nLayersReg) return;
    renderPending(k);
    sub.nLayersReg = static_cast<uint8_t>(value);
    sub.nLayersEff = sub.nLayersReg & sub.nLayersAvail;
    k.bSubHasLayers = sub.nLayersEff != 0;
    ppu::updateMathHalf(k);
    ppu::updateSubScreenNeeded(k);
    selectLineRenderer(k);
    // The copies flag is read after math-half and sub-screen-needed are updated, so it sees their
    // new values.
    const uint8_t copies = ppu::mathCopiesWanted(k);
    // The sub draw list is rebuilt only while the sub screen is needed.
    if (k.bSubScreenNeeded) {
        buildDrawList(k, sub);
        buildRenderers(k);
    }
    if (copies != k.bMathCopies) {
        k.bMathCopies = copies;
        updateColourMath(k);
    }
}

void KPPU::setMainWindowLayers(KPPU& k, uint32_t value) {
    if (bAcceleratorFitted && (value & 0xFF) == k.mainScreen.nWindowLayers) return;
    renderPending(k);
    k.mainScreen.nWindowLayers = static_cast<uint8_t>(value);
    // Window state is rebuilt from both screens' window-layer bits.
    buildWindowState(k);
    if (nTitleNumber == 4292 || nTitleNumber == 4293) titleColourMathFix(k);
}

void KPPU::setSubWindowLayers(KPPU& k, uint32_t value) {
    if (bAcceleratorFitted && (value & 0xFF) == k.subScreen.nWindowLayers) return;
    renderPending(k);
    k.subScreen.nWindowLayers = static_cast<uint8_t>(value);
    buildWindowState(k);
    if (nTitleNumber == 4292 || nTitleNumber == 4293) titleColourMathFix(k);
}

} // namespace KMRD
