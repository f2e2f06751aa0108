// BG mode, mosaic, screen and character bases: which renderer kind, tile cache, depth codes and
// line width each layer gets.
#include <bit>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/PpuInternal.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

// Added to a kind in the table. setLayerKind puts this bit into the renderer byte with the kind,
// but it lies outside bits 1-2, which are the bits that set the depth code.
constexpr int kOpt = 0x20;
// A layer marked with this is skipped by the table loop in setBGMode. Its renderer byte, scroll
// masks and depth code then keep the values an earlier mode gave it.
constexpr int kUnchanged = -1;

// Kind per BG mode and layer (before the size bit); kUnchanged leaves the layer's kind alone.
constexpr int kModeKinds[8][4] = {
    {0, 0, 0, 0},
    {2, 2, 0, kUnchanged},
    {kOpt + 2, kOpt + 2, kUnchanged, kUnchanged},
    {4, 2, kUnchanged, kUnchanged},
    {kOpt + 4, kOpt + 0, kUnchanged, kUnchanged},
    {3, 1, kUnchanged, kUnchanged},
    {kOpt + 3, kUnchanged, kUnchanged, kUnchanged},
    {kUnchanged, kUnchanged, kUnchanged, kUnchanged}, // mode 7: see setMode7Kinds
};

// Mode 7 sets all five region masks to zero and points BG1 and BG2 at their 8-bit tile caches. It
// gives BG1 renderer kind 6, and BG2 kind 7 when bExtBg is set, keeping each byte's mosaic bit
// 0x10.
void setMode7Kinds(KPPU& k) {
    for (int layer = 0; layer < 5; ++layer) k.aRegionMask[layer] = 0;
    for (int layer = 0; layer < 2; ++layer) k.layers[layer].pTiles = k.layers[layer].pTiles8;
    for (KPPU::ScreenState* screen : {&k.subScreen, &k.mainScreen}) {
        screen->aRendererIndex[0] = static_cast<uint8_t>((screen->aRendererIndex[0] & 0x10) | 6);
        if (k.bExtBg) screen->aRendererIndex[1] = static_cast<uint8_t>((screen->aRendererIndex[1] & 0x10) | 7);
    }
    // Titles 4332 and 4333 keep BG2's existing depths. For other titles, BG2's low depth is 11
    // when bit 0 of the main-screen layer register is set, and 2 otherwise.
    if (k.bExtBg && nTitleNumber != 4332 && nTitleNumber != 4333) {
        k.layers[1].nDepthLow = static_cast<uint8_t>((k.mainScreen.nLayersReg & 1) * 9 + 2);
        k.layers[1].nDepthHigh = 0x12;
    }
    KPPU::LayerState& bg1 = k.layers[0];
    // A 13-bit mask lets setScroll sign-extend from bit 12, so an offset of 0x1FF0 scrolls by -16.
    bg1.nHMask = bg1.nVMask = 0x1FFF;
    ppu::setScroll(bg1);
}

// Modes 0 and 1 share one set of depths, mode 7 sets only BG1, and modes 2-6 use the default
// branch.
void setModeDepths(KPPU& k, int mode) {
    KPPU::LayerState* l = k.layers;
    switch (mode) {
    case 0:
    case 1:
        l[0].nDepthLow = 0x16;
        l[1].nDepthLow = 0x12;
        l[1].nDepthHigh = 0x1A;
        // nBg3Priority is 0 or 8 here, so BG3's high depth is 0x0E or 0x2E. In mode 0 it is reset
        // only when bModeZeroBg3Reset is set.
        if (mode == 1) l[2].nDepthHigh = static_cast<uint8_t>(0x0E + k.nBg3Priority * 4);
        else if (bModeZeroBg3Reset) l[2].nDepthHigh = 0x0E;
        break;
    case 7:
        l[0].nDepthLow = 0x0E;
        break;
    default:
        l[0].nDepthLow = 0x0E;
        l[1].nDepthLow = 0x02;
        l[1].nDepthHigh = 0x12;
        break;
    }
}

} // namespace

namespace ppu {

// Masks the raw offsets and sign-extends bit 12. With a 0x1FF or 0x3FF mask, bit 12 is never set
// and the scroll stays positive. The vertical offset is incremented before masking, so with mask
// 0x1FFF a VOFS of 0x1FFF gives 0.
void setScroll(KPPU::LayerState& l) {
    const auto signExtend = [](uint32_t v) { return static_cast<int16_t>(v & 0x1000 ? v | 0xE000 : v); };
    l.nScrollX = signExtend(l.nHofs & l.nHMask);
    l.nScrollY = signExtend((l.nVofs + 1u) & l.nVMask);
}

// Depth code 1 rotates 0x22 and code 2 rotates 0x4444 by the character region shift. For example,
// code 1 with shift 4 gives 0x220. Code 3, or any other value, gives the fixed mask 0x88888888.
uint32_t layerRegionMask(const KPPU& k, int layer) {
    const KPPU::LayerState& l = k.layers[layer];
    switch (l.nBitDepthCode) {
    case 1: return std::rotl(0x22u, l.nCharRegionShift);
    case 2: return std::rotl(0x4444u, l.nCharRegionShift);
    default: return 0x88888888u;
    }
}

// Mosaic is forced off only when size times render state is 1: size 1 on a normal-width line. On
// 512-wide lines, a size-1 mosaic keeps the bit of each layer enabled in nMosaicReg. The sprite
// byte, index 4, is not touched.
void applyMosaicBits(KPPU& k) {
    const bool off = k.nMosaicSize * k.nRenderState == 1;
    for (KPPU::ScreenState* screen : {&k.subScreen, &k.mainScreen})
        for (int layer = 0; layer < 4; ++layer) {
            uint8_t& byte = screen->aRendererIndex[layer];
            const bool on = !off && ((k.nMosaicReg >> layer) & 1);
            byte = static_cast<uint8_t>(on ? byte | 0x10 : byte & ~0x10);
        }
}

} // namespace ppu

// Keeps the mosaic bit and ORs in the kind and size bit. Size bit 0 gives masks of 0x1FF and size
// bit 1 gives 0x3FF. The depth code comes from kind bits 1-2, so kind 0 gives 1, kind 2 gives 2
// and kind 4 gives 3. The scroll is recomputed because the masks changed.
void KPPU::setLayerKind(KPPU& k, int layer, int sizeBit, int kind) {
    for (ScreenState* screen : {&k.subScreen, &k.mainScreen}) {
        uint8_t& byte = screen->aRendererIndex[layer];
        byte = static_cast<uint8_t>((byte & 0x10) | kind | sizeBit);
    }
    LayerState& l = k.layers[layer];
    l.nHMask = l.nVMask = static_cast<uint16_t>((0x1FF << sizeBit) | ((1 << sizeBit) - 1));
    l.nBitDepthCode = static_cast<uint8_t>(((kind >> 1) & 3) + 1);
    ppu::setScroll(l);
}

void KPPU::setBGMode(KPPU& k, uint32_t value) {
    value &= 0xFF;
    // Rewriting the same value does nothing. renderPending runs before any change so that queued
    // lines draw with the old mode.
    if (value == k.nBgModeReg) return;
    k.nBgModeReg = static_cast<uint8_t>(value);
    renderPending(k);
    const uint8_t oldState = k.nRenderState;

    const int mode = value & 7;
    // For titles 4363-4365 with bExtBg set, the main layers swap between 0x12 (mode 7) and 0x11
    // (mode 1).
    if (k.bExtBg && nTitleNumber >= 4363 && nTitleNumber <= 4365) {
        if (mode == 1 && k.mainScreen.nLayersReg == 0x12) setMainLayers(k, 0x11);
        else if (mode == 7 && k.mainScreen.nLayersReg == 0x11) setMainLayers(k, 0x12);
    }
    k.nBgMode = static_cast<uint8_t>(mode);
    // Only mode 1 reads the BG3 priority bit. Mode 0 clears it, and modes 2-7 leave it as it was.
    if (mode == 0) k.nBg3Priority = 0;
    else if (mode == 1) k.nBg3Priority = value & 8;
    ppu::setScreenPalettes(k);

    if (mode == 7) {
        setMode7Kinds(k);
    } else {
        for (int layer = 0; layer < 4; ++layer) {
            if (kModeKinds[mode][layer] == kUnchanged) continue;
            // Layer n takes its size bit from bit 4+n. For example, 0x31 selects mode 1 with the
            // BG1 and BG2 size bits set.
            setLayerKind(k, layer, (value >> (4 + layer)) & 1, kModeKinds[mode][layer]);
        }
        for (int layer = 0; layer < 4; ++layer) {
            LayerState& l = k.layers[layer];
            // The tile cache follows the depth code, including for layers left unchanged: 3
            // selects 8-bit tiles, 2 selects 4-bit tiles, and anything else 2-bit tiles.
            l.pTiles = l.nBitDepthCode == 3 ? l.pTiles8 : l.nBitDepthCode == 2 ? l.pTiles4 : l.pTiles2;
            k.aRegionMask[layer] = (ppu::kModeLayers[mode] >> layer) & 1 ? ppu::layerRegionMask(k, layer) : 0;
        }
    }
    // The sprite byte keeps its top two bits and takes kind 9 in the 512-wide modes and kind 8
    // otherwise.
    const uint8_t spriteKind = mode == 5 || mode == 6 ? 9 : 8;
    for (ScreenState* screen : {&k.subScreen, &k.mainScreen})
        screen->aRendererIndex[4] = static_cast<uint8_t>((screen->aRendererIndex[4] & 0xC0) | spriteKind);
    setModeDepths(k, mode);

    // Width: modes 5 and 6 draw 512-pixel lines.
    setRenderState(k, mode == 5 || mode == 6 ? 2 : 1);
    if (k.nRenderState != oldState) {
        // When bHiresBlendTitle is set, switching to 512-wide lines forces sub-screen addition
        // over math layers 0x2F with colour window mode 0. Switching back restores the saved
        // values.
        if (bHiresBlendTitle) {
            if (k.nRenderState == 2) {
                k.subScreen.nColourWindowMode = 0;
                k.bAddSubScreen = 1;
                k.nMathLayers = 0x2F;
            } else {
                k.subScreen.nColourWindowMode = k.subScreen.nColourWindowSaved;
                k.bAddSubScreen = k.bAddSubScreenSaved;
                k.nMathLayers = k.nMathLayersSaved;
            }
        }
        updateColourMath(k);
    }
    // The mosaic-off test depends on nRenderState, which may just have changed. So the bits are
    // reapplied when a size-1 mosaic is enabled on any layer.
    if ((k.nMosaicReg & 15) && k.nMosaicSize == 1) ppu::applyMosaicBits(k);

    // The windows, then the draw lists (the sub-screen only when needed), then the renderers are
    // rebuilt from the new kinds and depths.
    buildWindowState(k);
    buildDrawList(k, k.mainScreen);
    if (k.bSubScreenNeeded) buildDrawList(k, k.subScreen);
    buildRenderers(k);

    ppu::updateMathHalf(k);
    // Bits can only be added to bMathCopies here, and colour math is updated again only when it
    // gains one.
    const uint8_t copies = k.bMathCopies | (k.bMathActive & k.bMathHalf);
    if (copies != k.bMathCopies) {
        k.bMathCopies = copies;
        updateColourMath(k);
    }
    selectLineRenderer(k);
}

void KPPU::setMosaic(KPPU& k, uint32_t value) {
    value &= 0xFF;
    // Same-value writes are skipped only when bAcceleratorFitted is set; otherwise every write
    // re-selects and rebuilds the renderers.
    if (bAcceleratorFitted && value == k.nMosaicReg) return;
    renderPending(k);
    k.nMosaicReg = static_cast<uint8_t>(value);
    // The size is 1-16 from the high nibble. For example, 0x31 gives size 4 with mosaic on BG1.
    k.nMosaicSize = static_cast<uint8_t>((value >> 4) + 1);
    selectLineRenderer(k);
    ppu::applyMosaicBits(k);
    rebuildRenderers(k);
    // The mosaic start line is the target line, or 0 once the target is past the visible lines.
    if (bMosaicStartLine) k.nMosaicStartLine = static_cast<uint8_t>(k.nTargetLine > k.nVisibleLines ? 0 : k.nTargetLine);
}

void KPPU::setScreenBase(KPPU& k, int layer, uint32_t value) {
    renderPending(k);
    LayerState& l = k.layers[layer & 3];
    l.nScreenReg = static_cast<uint8_t>(value);
    ppu::setMapPointers(k, layer & 3);
}

// BG1 takes bits 0-2 and BG2 bits 4-6. Region masks are refreshed except where the mode does not
// use the layer: BG1 in mode 7, and BG2 in modes 6 and 7.
void KPPU::setCharBase12(KPPU& k, uint32_t value) {
    renderPending(k);
    setLayerCharBase(k, 0, value & 7);
    setLayerCharBase(k, 1, (value >> 4) & 7);
    const int mode = k.nBgMode;
    if (mode != 7) k.aRegionMask[0] = ppu::layerRegionMask(k, 0);
    if (mode != 6 && mode != 7) k.aRegionMask[1] = ppu::layerRegionMask(k, 1);
    updateTileCacheNeed(k);
}

void KPPU::setCharBase34(KPPU& k, uint32_t value) {
    renderPending(k);
    setLayerCharBase(k, 2, value & 7);
    setLayerCharBase(k, 3, (value >> 4) & 7);
    // BG3 keeps a region mask only in modes 0 and 1, and BG4 only in mode 0.
    if (k.nBgMode <= 1) k.aRegionMask[2] = ppu::layerRegionMask(k, 2);
    if (k.nBgMode == 0) k.aRegionMask[3] = ppu::layerRegionMask(k, 3);
    updateTileCacheNeed(k);
}

// ---- scroll and mode 7 registers

void KPPU::writeBGHOFS(KPPU& k, int layer, uint32_t value) {
    renderPending(k);
    LayerState& l = k.layers[layer & 3];
    // The new byte goes high, the previous latch contributes bits 3-7 and the old offset keeps
    // bits 8-10. For example, latch 0x3F, an old offset of 0x0500 and value 0x01 give 0x013D.
    l.nHofs = static_cast<uint16_t>((value << 8) | (k.nScrollLatch & 0xF8) | ((l.nHofs >> 8) & 7));
    k.nScrollLatch = static_cast<uint8_t>(value);
    ppu::setScroll(l);
}

void KPPU::writeBGVOFS(KPPU& k, int layer, uint32_t value) {
    renderPending(k);
    LayerState& l = k.layers[layer & 3];
    l.nVofs = static_cast<uint16_t>((value << 8) | k.nScrollLatch);
    k.nScrollLatch = static_cast<uint8_t>(value);
    ppu::setScroll(l);
}

void KPPU::writeBG2HOFS(KPPU& k, uint32_t value) { writeBGHOFS(k, 1, value); }
void KPPU::writeBG4HOFS(KPPU& k, uint32_t value) { writeBGHOFS(k, 3, value); }
void KPPU::writeBG4VOFS(KPPU& k, uint32_t value) { writeBGVOFS(k, 3, value); }

void KPPU::setMode7Select(KPPU& k, uint32_t value) {
    // When bMode7OverFix is set, bits 7-6 equal to 01 are cleared, so nM7Over becomes 0.
    if (bMode7OverFix && (value & 0xC0) == 0x40) value &= 0x3F;
    renderPending(k);
    k.nM7FlipV = (value >> 1) & 1;
    k.nM7FlipH = value & 1;
    k.nM7Over = static_cast<uint8_t>((value >> 6) & 3);
}

void KPPU::writeMode7Matrix(KPPU& k, int index, uint32_t value) {
    index &= 3;
    // Writes to A or B flush pending lines only in mode 7, while C and D always flush.
    if (index >= 2 || k.nBgMode == 7) renderPending(k);
    static constexpr int16_t KPPU::*kParameters[4] = {&KPPU::nM7A, &KPPU::nM7B, &KPPU::nM7C, &KPPU::nM7D};
    int16_t& p = k.*kParameters[index];
    // Each write shifts the old high byte down and puts the new byte on top.
    p = static_cast<int16_t>(((value & 0xFF) << 8) | (static_cast<uint16_t>(p) >> 8));
    // nMulResult is A times the signed high byte of B. For example, A = 256 with a high byte of
    // 0xFF gives -256.
    if (index < 2) k.nMulResult = int32_t(k.nM7A) * int32_t(int8_t(static_cast<uint16_t>(k.nM7B) >> 8));
    k.bMode7Changed = 1;
}

void KPPU::setMode7CentreX(KPPU& k, uint32_t value) {
    renderPending(k);
    k.nM7X = static_cast<uint16_t>(((value & 0xFF) << 8) | (k.nM7X >> 8));
    // Shifting left 3 then arithmetically right 3 sign-extends 13 bits, so 0x1FFF gives -1 and
    // 0x0FFF gives 4095.
    k.nM7CentreX = static_cast<int16_t>(static_cast<int16_t>(k.nM7X << 3) >> 3);
    k.bMode7Changed = 1;
}

void KPPU::setMode7CentreY(KPPU& k, uint32_t value) {
    renderPending(k);
    k.nM7Y = static_cast<uint16_t>(((value & 0xFF) << 8) | (k.nM7Y >> 8));
    k.nM7CentreY = static_cast<int16_t>(static_cast<int16_t>(k.nM7Y << 3) >> 3);
    k.bMode7Changed = 1;
}

} // namespace KMRD
