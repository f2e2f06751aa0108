// The minimal register decoders behind KPPU::s_decoders: they derive only the state that power-on,
// the frame ring and the tile caches rely on. The full decoders replace these entries (the sprite
// unit and the renderer table already have).
#include <algorithm>
#include <array>
#include <cstring>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/PpuInternal.h"

namespace KMRD {

namespace {

// Tilemap offsets of screens 2 and 3 by BGnSC bits 0-1.
constexpr uint16_t kQuadrantLeftBottom[4] = {0, 0, 2048, 4096};
// Bits 0-1 select the layout: at 3, screens 2 and 3 sit at 4096 and 6144; at 2, they repeat
// screens 0 and 1 shifted down by 2048; at 0 and 1, they reuse the top row.
constexpr uint16_t kQuadrantRightBottom[4] = {0, 2048, 2048, 6144};

// Tilemap entry offset of tile columns 0-95 for 32- and 64-wide maps.
constexpr auto kMapColumns = [] {
    // In the 64-wide row, columns 32-63 move 1024 entries on to the second screen and 64-95 wrap
    // back. For example, column 40 maps to 1032 and column 70 to 6, while the 32-wide row reduces
    // every column modulo 32.
    std::array<std::array<uint16_t, 96>, 2> t{};
    for (int i = 0; i < 96; ++i) {
        t[0][i] = static_cast<uint16_t>(i & 31);
        t[1][i] = static_cast<uint16_t>((i >= 32 && i < 64) ? 1024 + (i & 31) : (i & 31));
    }
    return t;
}();

// Bit-depth code per BG mode and layer (1 = 2 bpp, 2 = 4 bpp, 3 = 8 bpp; 0 = unchanged).
constexpr uint8_t kModeDepth[8][4] = {
    {1, 1, 1, 1}, {2, 2, 1, 0}, {2, 2, 0, 0}, {3, 2, 0, 0},
    {3, 1, 0, 0}, {2, 1, 0, 0}, {2, 0, 0, 0}, {3, 3, 0, 0},
};

// Bits 0-2 go to layer 0 and bits 4-6 to layer 1, so 0x53 gives layer 0 base 3 and layer 1 base 5.
void basicSetCharBase12(KPPU& k, uint32_t value) {
    KPPU::setLayerCharBase(k, 0, value & 7);
    KPPU::setLayerCharBase(k, 1, (value >> 4) & 7);
}

void basicSetCharBase34(KPPU& k, uint32_t value) {
    KPPU::setLayerCharBase(k, 2, value & 7);
    KPPU::setLayerCharBase(k, 3, (value >> 4) & 7);
}

// An unchanged value returns before renderPending, and renderPending runs before any mode field
// changes. Mode 0 clears BG3 priority, mode 1 takes bit 3, and other modes keep the old value.
void basicSetBGMode(KPPU& k, uint32_t value) {
    if (value == k.nBgModeReg) return;
    k.nBgModeReg = static_cast<uint8_t>(value);
    KPPU::renderPending(k);
    k.nBgMode = value & 7;
    if (k.nBgMode == 0) k.nBg3Priority = 0;
    else if (k.nBgMode == 1) k.nBg3Priority = value & 8;
    for (int layer = 0; layer < 4; ++layer) {
        const uint8_t depth = kModeDepth[k.nBgMode][layer];
        // A zero code leaves the layer's depth and tile pointer as they were.
        if (depth == 0) continue;
        KPPU::LayerState& l = k.layers[layer];
        l.nBitDepthCode = depth;
        l.pTiles = depth == 1 ? l.pTiles2 : depth == 2 ? l.pTiles4 : l.pTiles8;
    }
    ppu::setScreenPalettes(k);
    KPPU::setRenderState(k, (k.nBgMode == 5 || k.nBgMode == 6) ? 2 : 1);
}

// The size is the high nibble plus one, so 0x30 gives 4 and byte values span 1 to 16.
void basicSetMosaic(KPPU& k, uint32_t value) {
    k.nMosaicReg = static_cast<uint8_t>(value);
    k.nMosaicSize = static_cast<uint8_t>((value >> 4) + 1);
}

void basicSetScreenBase(KPPU& k, int layer, uint32_t value) {
    KPPU::LayerState& l = k.layers[layer & 3];
    l.nScreenReg = static_cast<uint8_t>(value);
    ppu::setMapPointers(k, layer & 3);
}

// A layer's copy offset is -514, the sprite shift 128 and the backdrop flag cleared only when its
// nMathLayers bit and bMathCopies are both set. The main palettes are then rebuilt from the
// sub-screen ones with the new offsets.
void basicUpdateColourMath(KPPU& k) {
    for (int layer = 0; layer < 4; ++layer)
        k.layers[layer].nPaletteCopyOffset = ((k.nMathLayers >> layer) & 1) && k.bMathCopies ? -514 : 0;
    k.mainScreen.nSpritePaletteShift = ((k.nMathLayers >> 4) & 1) && k.bMathCopies ? 128 : 0;
    k.nBackdropFlag = ((k.nMathLayers >> 5) & 1) && k.bMathCopies ? 0 : 0x8000;
    k.nBackdrop = static_cast<uint16_t>(k.nBackdropFlag | k.aCgramMath[0]);
    for (int layer = 0; layer < 4; ++layer)
        k.mainScreen.apPalette[layer] =
            ppu::offsetPalette(k.subScreen.apPalette[layer], k.layers[layer].nPaletteCopyOffset);
}

void basicNothing(KPPU&) {}

// Stand-in until the register decoders choose: the line-range renderer of power-on.
void basicSelectLineRenderer(KPPU& k) {
    k.pRenderLines = KPPU::renderLines4;
    k.nRenderLinesId = 4;
}

} // namespace

namespace ppu {

// The map base is bits 2-6 of the register times 512, and bits 0-1 choose the quadrant offsets.
// For example, 0x0A gives base 4096 and layout 2, so the offsets are {0, 0, 2048, 2048}. Each sum
// is masked with 0xFFFF before it is added to pVram.
void setMapPointers(KPPU& k, int layer) {
    KPPU::LayerState& l = k.layers[layer];
    const uint32_t v = l.nScreenReg;
    l.nMapBase = static_cast<uint16_t>((v & 0x7C) * 512);
    const uint32_t offsets[4] = {0, (v & 1) * 2048u, kQuadrantLeftBottom[v & 3], kQuadrantRightBottom[v & 3]};
    for (int q = 0; q < 4; ++q)
        l.apMapQuadrant[q] = reinterpret_cast<const uint16_t*>(k.pVram + ((l.nMapBase + offsets[q]) & 0xFFFF));
    l.pMapColumns = kMapColumns[v & 1].data();
}

void setScreenPalettes(KPPU& k) {
    for (int layer = 0; layer < 4; ++layer) {
        // Mode 0 gives each layer its own 32-entry slice, so layer 2 starts at 64. Every other
        // mode shares the block at 0.
        k.subScreen.apPalette[layer] = k.nBgMode == 0 ? &k.aCgramNoMath[32 * layer] : &k.aCgramNoMath[0];
        k.mainScreen.apPalette[layer] =
            offsetPalette(k.subScreen.apPalette[layer], k.layers[layer].nPaletteCopyOffset);
    }
}

void setSpritePointers(KPPU& k, int sprite) {
    KPPU::SpriteUnit& u = k.sprites;
    KPPU::SpriteRecord& s = u.aSprite[sprite];
    const int palette = s.nPalette & 7;
    u.apSpritePalette[sprite] = &k.aCgramNoMath[128 + 16 * palette];
    // Palettes 4-7 get a separate math palette, while 0-3 reuse the plain one.
    u.apSpritePaletteMath[sprite] = palette >= 4 ? &k.aCgramMath[128 + 16 * palette] : u.apSpritePalette[sprite];
    // With step 0x2000, base 0x4000 and name-table bit 1, the offset is 0x6000. The 0xE000 mask
    // keeps only bits 13-15.
    s.pTiles = k.pTiles4bpp + ((u.nObjNameStep * (s.nNameTable & 1) + u.nObjNameBase) & 0xE000);
}

} // namespace ppu

// Each base step moves 0x2000 into every tile cache and 512, 256 or 128 into the non-zero tables.
// pTiles is re-picked from the current depth code, and any code other than 2 or 3 falls to 2 bpp.
void KPPU::setLayerCharBase(KPPU& k, int layer, int base) {
    LayerState& l = k.layers[layer];
    base &= 7;
    l.nCharBase = static_cast<uint8_t>(base);
    l.nCharRegionShift = static_cast<uint8_t>(base * 4);
    l.nCharBaseTile = static_cast<uint16_t>(base * 256);
    l.pTiles2 = k.pTiles2bpp + base * 0x2000;
    l.pTiles4 = k.pTiles4bpp + base * 0x2000;
    l.pTiles8 = k.pTiles8bpp + base * 0x2000;
    l.pTiles = l.nBitDepthCode == 3 ? l.pTiles8 : l.nBitDepthCode == 2 ? l.pTiles4 : l.pTiles2;
    l.pNonZero2 = k.aNonZero2bpp + base * 512;
    l.pNonZero4 = k.aNonZero4bpp + base * 256;
    l.pNonZero8 = k.aNonZero8bpp + base * 128;
}

namespace {
// Entries are positional and must follow the field order of Decoders.
constexpr KPPU::Decoders kBasicDecoders = {
    basicSetCharBase12,     basicSetCharBase34,     basicSetBGMode,
    KPPU::setObjectSelect,  basicSetMosaic,         basicSetScreenBase,
    basicNothing,           basicUpdateColourMath,  basicSelectLineRenderer,
    KPPU::decodeSprites,    KPPU::buildSpriteLines, KPPU::renderLines4,
    KPPU::s_lineRenderers.data(),
};
} // namespace

// Both are constant-initialised, so they are ready before any other static initialiser runs.
const KPPU::Decoders KPPU::s_basicDecoders = kBasicDecoders;
// This is the mutable table that full decoders overwrite, while s_basicDecoders keeps the minimal
// set.
KPPU::Decoders KPPU::s_decoders = kBasicDecoders;

} // namespace KMRD
