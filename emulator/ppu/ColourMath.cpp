// Colour maths, the sub screen's use, screen init ($2133) and the choice of line-range renderer.
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/PpuInternal.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace ppu {

void updateMathHalf(KPPU& k) {
    // When the sub screen is added, the halving bit comes only from bSubHasLayers. For example,
    // mode 3 with bAddSubScreen 1 and bSubHasLayers 0 gives 2.
    k.nMathHalf = static_cast<uint8_t>(((k.bAddSubScreen ^ 3) | k.bSubHasLayers) & k.nMathMode);
    k.bMathHalf = k.nMathHalf & 1;
}

uint8_t mathCopiesWanted(const KPPU& k) {
    if (k.bSubScreenNeeded && k.bMathActive) return 1;
    // Copies are wanted only while math is active and the sub screen is needed, halving is on, or
    // the fixed colour is not 0.
    return k.bMathActive && (k.bMathHalf || fixedColour(k) != 0) ? 1 : 0;
}

void updateSubScreenNeeded(KPPU& k) {
    const uint8_t layers = k.subScreen.nLayersEff;
    // The value is the effective sub screen layer set, not just a flag. Pseudo-hires titles also
    // need it whenever pseudo-hires is on and layers exist.
    k.bSubScreenNeeded = k.bMathActive && k.bAddSubScreen ? layers : 0;
    if (bPseudoHiresTitle && k.bPseudoHires && layers) k.bSubScreenNeeded = layers;
}

} // namespace ppu

void KPPU::updateColourMath(KPPU& k) {
    for (int layer = 0; layer < 4; ++layer)
        k.layers[layer].nPaletteCopyOffset = ((k.nMathLayers >> layer) & 1) && k.bMathCopies ? -514 : 0;
    k.mainScreen.nSpritePaletteShift = ((k.nMathLayers >> 4) & 1) && k.bMathCopies ? 128 : 0;
    // A backdrop that takes part loses the 0x8000 flag.
    k.nBackdropFlag = ((k.nMathLayers >> 5) & 1) && k.bMathCopies ? 0 : 0x8000;
    k.nBackdrop = static_cast<uint16_t>(k.nBackdropFlag | k.aCgramMath[0]);
    // Main palettes are derived from the sub palettes and these offsets, so they must come after
    // the offsets are set.
    for (int layer = 0; layer < 4; ++layer)
        k.mainScreen.apPalette[layer] =
            ppu::offsetPalette(k.subScreen.apPalette[layer], k.layers[layer].nPaletteCopyOffset);
}

void KPPU::setColourMathSelect(KPPU& k, uint32_t value) {
    value &= 0xFF;
    const uint32_t current = (k.mainScreen.nColourWindowMode << 6) | (k.subScreen.nColourWindowMode << 4) |
                             (k.bAddSubScreen << 1);
    // Only with an accelerator does an unchanged value return before flushing. A value with bit 0
    // set never equals current, because current has no bit 0.
    if (bAcceleratorFitted && value == current) return;
    // Lines already due are rendered with the old settings before any state changes.
    renderPending(k);
    k.mainScreen.nColourWindowMode = static_cast<uint8_t>(value >> 6);
    k.subScreen.nColourWindowMode = (value >> 4) & 3;
    k.bAddSubScreen = (value >> 1) & 1;
    if (bHiresBlendTitle) {
        k.subScreen.nColourWindowSaved = k.subScreen.nColourWindowMode;
        k.bAddSubScreenSaved = k.bAddSubScreen;
        // Hires blend titles keep the written values. In render state 2 the live ones are forced
        // to window mode 0 and adding the sub screen.
        if (k.nRenderState == 2) {
            k.subScreen.nColourWindowMode = 0;
            k.bAddSubScreen = 1;
        }
    }
    k.bDirectColour = value & 1;
    ppu::updateMathHalf(k);
    buildWindowState(k);
    selectLineRenderer(k);
    buildDrawList(k, k.mainScreen);
    if (k.bSubScreenNeeded) buildDrawList(k, k.subScreen);
    buildRenderers(k);
    const uint8_t copies = ppu::mathCopiesWanted(k);
    // The colour maths palettes are rebuilt only when the copies state changes.
    if (copies != k.bMathCopies) {
        k.bMathCopies = copies;
        updateColourMath(k);
    }
}

void KPPU::setColourMathLayers(KPPU& k, uint32_t value) {
    value &= 0xFF;
    // In mode 7 with EXTBG and forced blank, these titles get bit 1 added to 0x81.
    if ((nTitleNumber == 4228 || nTitleNumber == 4353 || nTitleNumber == 4380) && k.nBgMode == 7 && k.bExtBg &&
        k.bForcedBlank && value == 0x81)
        value = 0x83;
    // An unchanged value returns before renderPending.
    if (value == k.nMathReg) return;
    renderPending(k);
    k.nMathReg = static_cast<uint8_t>(value);
    k.nMathMode = static_cast<uint8_t>(value >> 6);
    ppu::updateMathHalf(k);
    const uint8_t oldLayers = k.nMathLayers;
    k.nMathLayers = value & 0x3F;
    if (bHiresBlendTitle) {
        k.nMathLayersSaved = k.nMathLayers;
        // In state 2 the live layer set is forced to 0x2F, which is bits 0..3 and 5.
        if (k.nRenderState == 2) k.nMathLayers = 0x2F;
    }
    k.bMathBackdrop = k.nMathLayers >> 5;
    // Math is active only when the sub screen's colour window has at least one span and some layer
    // is selected.
    k.bMathActive = k.subScreen.aColourWindow[1] != 0 && k.nMathLayers != 0;
    ppu::updateSubScreenNeeded(k);
    selectLineRenderer(k);
    const uint8_t copies = ppu::mathCopiesWanted(k);
    // The sub screen draw list is built only when the layer set goes from none to some.
    if (k.bSubScreenNeeded && oldLayers == 0) {
        buildDrawList(k, k.subScreen);
        buildRenderers(k);
    }
    if (copies != k.bMathCopies || oldLayers != k.nMathLayers) {
        k.bMathCopies = copies;
        updateColourMath(k);
    }
}

void KPPU::setScreenInit(KPPU& k, uint32_t value) {
    // Bit 2 is cleared for title 4300, so it always has 224 visible lines.
    if (nTitleNumber == 4300) value &= ~4u;
    renderPending(k);
    k.nVisibleLines = value & 4 ? 239 : 224;
    if (bInterlaceTitle) {
        k.bInterlace = value & 1;
        if (k.bInterlace) {
            // The bottom line of a 512-wide frame.
            k.pNextLine512 = k.pCurFrame->pPixels + 479 * 512;
            // Only a 512-pixel line writes downward from there; a 256-pixel cursor stays where it is.
            if (k.nRenderState == 2) k.mainScreen.pOut = k.pNextLine512;
        }
    }
    if (bPseudoHiresTitle) {
        k.bPseudoHires = (value >> 3) & 1;
        if (k.bPseudoHires) {
            // Pseudo-hires switches to render state 2 and sends sub screen output to the static
            // line buffers.
            setRenderState(k, 2);
            k.subScreen.pOut = s_subColourLines;
            k.subScreen.pAux = s_subDepthLines;
            k.bSubScreenNeeded = k.subScreen.nLayersEff;
        } else {
            setRenderState(k, 1);
        }
        buildWindowState(k);
        if (k.bSubScreenNeeded) buildDrawList(k, k.subScreen);
        buildRenderers(k);
        selectLineRenderer(k);
    }
    const uint8_t extBg = (value >> 6) & 1;
    if (extBg != k.bExtBg) {
        k.bExtBg = extBg;
        if (k.nBgMode == 7) {
            for (ScreenState* screen : {&k.subScreen, &k.mainScreen}) {
                // The renderer index keeps bits 0xD0. Layer 0 takes 6, and with EXTBG layer 1
                // takes 7.
                screen->aRendererIndex[0] = static_cast<uint8_t>((screen->aRendererIndex[0] & 0xD0) | 6);
                if (extBg) screen->aRendererIndex[1] = static_cast<uint8_t>((screen->aRendererIndex[1] & 0xD0) | 7);
            }
            if (extBg && nTitleNumber != 4332 && nTitleNumber != 4333) {
                // The low depth is 11 when main screen bit 0 is set and 2 otherwise.
                k.layers[1].nDepthLow = static_cast<uint8_t>((k.mainScreen.nLayersReg & 1) * 9 + 2);
                k.layers[1].nDepthHigh = 0x12;
            }
        }
        buildDrawList(k, k.mainScreen);
        buildDrawList(k, k.subScreen);
        rebuildRenderers(k);
    }
}

void KPPU::selectLineRenderer(KPPU& k) {
    // A bitmask of BG modes that always use the general renderer. 0x94 is modes 2, 4 and 7, 0x9C
    // adds mode 3 and 0x96 adds mode 1. For example, mode 7 picks renderer 1.
    uint32_t generalModes = 0x94;
    if (nTitleNumber == 4332 || nTitleNumber == 4333) generalModes = 0x9C;
    else if (nTitleNumber == 4382) generalModes = 0x96;
    int number;
    if ((generalModes >> k.nBgMode) & 1) number = 1;
    else if (k.nRenderState == 2) number = bPseudoHiresTitle && k.bPseudoHires ? 3 : 2;
    else if (!bPseudoHiresTitle && !bGeneralRendererA && !bGeneralRendererB && !bLinePostProcess && k.nMosaicSize < 2)
        number = k.bSubScreenNeeded ? 5 : 4;
    else number = 1;
    // Index 0 is never chosen, since number is always 1..5.
    static constexpr RenderLinesFn kByNumber[6] = {nullptr, renderLines1, renderLines2, renderLines3, renderLines4,
                                                   renderLines5};
    k.pRenderLines = kByNumber[number];
    k.nRenderLinesId = static_cast<uint8_t>(number);
}

} // namespace KMRD
