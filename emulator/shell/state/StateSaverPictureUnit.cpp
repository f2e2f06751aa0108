// Block 13 of the StateSaver stream: the picture unit, in stream order. Pointers the state load
// rebuilds (the column tables, the band buffers, the line outputs) have no position.
#include <cstddef>

#include "emulator/cpu/RestoredStateLimits.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/state/StateSaverFields.h"
#include "emulator/shell/state/StateSaverTableMacros.h"

namespace statesaver {

namespace {

using KMRD::KPPU;

// The tables below depend on these layout facts. Here mainScreen follows subScreen directly, so
// the two-record ScreenState walk that starts at subScreen lands on mainScreen as its second
// record.
static_assert(offsetof(KPPU, mainScreen) - offsetof(KPPU, subScreen) == sizeof(KPPU::ScreenState));
// apSpritePaletteMath begins 128 pointers after apSpritePalette. That lets the single 256-pointer
// RELATIVES field, which steps by sizeof(void*), cover both arrays.
static_assert(offsetof(KPPU::SpriteUnit, apSpritePaletteMath) - offsetof(KPPU::SpriteUnit, apSpritePalette) ==
              128 * sizeof(void*));
// aDirtyEnd sits 48 bytes after aDirtyStart, so the 48-value ARRAY named at aDirtyStart[0][0] runs
// straight on into the end values.
static_assert(offsetof(KPPU, aDirtyEnd) == offsetof(KPPU, aDirtyStart) + 48);
// nVramStepHigh lies 2 bytes past nVramStepLow, which lets ARRAY(2, 2, nVramStepLow) read both as
// consecutive elements.
static_assert(offsetof(KPPU, nVramStepHigh) == offsetof(KPPU, nVramStepLow) + 2);
// aColourWindow starts 40 bytes into aLayerWindow's span, so the 48 raw bytes read from
// aLayerWindow end with the colour window.
static_assert(offsetof(KPPU::ScreenState, aColourWindow) == offsetof(KPPU::ScreenState, aLayerWindow) + 40);
// bInterlace sits 16 bytes after bMathActive, so the 17 raw bytes read from &bMathActive end with
// bInterlace's first byte.
static_assert(offsetof(KPPU, bInterlace) == offsetof(KPPU, bMathActive) + 16);

// Describes one SpriteRecord through aSprite[0]'s members. The RECORDS entry repeats it 128 times,
// adding each record's offset (a multiple of sizeof(KPPU::SpriteRecord)) to every located address.
// pTiles is written as an offset from the VRAM base, not as a raw pointer.
const Field kSprite[] = {
    RELATIVE(kBaseVram, s.ppu.sprites.aSprite[0].pTiles),
    ONE(2, s.ppu.sprites.aSprite[0].nTileOffset),
    ONE(1, s.ppu.sprites.aSprite[0].nTile),
    ONE(1, s.ppu.sprites.aSprite[0].nNameTable),
    ONE(2, s.ppu.sprites.aSprite[0].nX),
    ONE(2, s.ppu.sprites.aSprite[0].nRight),
    ONE(1, s.ppu.sprites.aSprite[0].nY),
    ONE(1, s.ppu.sprites.aSprite[0].nPalette),
    ONE(1, s.ppu.sprites.aSprite[0].nDepth),
    ONE(1, s.ppu.sprites.aSprite[0].bFlipH),
    ONE(1, s.ppu.sprites.aSprite[0].nFlipV),
    ONE(1, s.ppu.sprites.aSprite[0].nColumnStep),
    ONE(1, s.ppu.sprites.aSprite[0].nRowFlip),
    ONE(1, s.ppu.sprites.aSprite[0].bLarge),
    ONE(1, s.ppu.sprites.aSprite[0].nWidth),
    ONE(1, s.ppu.sprites.aSprite[0].nHeight),
    ONE(1, s.ppu.sprites.aSprite[0].nVisibleColumns),
    ONE(1, s.ppu.sprites.aSprite[0].nColumns),
};

// Describes one ScreenState through subScreen's members, walked twice: subScreen first, then
// mainScreen. The five renderer pointers go through the LayerRenderer kind, palette pointers
// become offsets into the colour base, and NONE(1, 1) keeps a one-byte stream position that has no
// host value.
const Field kScreen[] = {
    ONE(1, s.ppu.subScreen.nLayerCount),
    ONE(1, s.ppu.subScreen.nLayersReg),
    ONE(1, s.ppu.subScreen.nLayersEff),
    ONE(1, s.ppu.subScreen.nLayersAvail),
    ONE(1, s.ppu.subScreen.nWindowLayers),
    ONE(1, s.ppu.subScreen.nColourWindowSaved),
    ONE(1, s.ppu.subScreen.nColourWindowMode),
    ARRAY(1, 4, s.ppu.subScreen.aDrawList[0]),
    ONE(1, s.ppu.subScreen.bSprites),
    ONE(4, s.ppu.subScreen.nSpritePaletteShift),
    ONE(1, s.ppu.subScreen.nFirstLayer),
    Field{.kind = FieldKind::LayerRenderer, .count = 5, .stride = sizeof(void*),
          .locate = [](KMRD::System& s) { return bytesOf(s.ppu.subScreen.apRenderer[0]); }},
    RELATIVES(kBaseColours, 4, s.ppu.subScreen.apPalette[0]),
    ARRAY(1, 4, s.ppu.subScreen.aRendererIndex[0]),
    ONE(1, s.ppu.subScreen.aRendererIndex[4]),
    NONE(1, 1),
    BYTES(48, s.ppu.subScreen.aLayerWindow),  // five layer windows and the colour window, 8 bytes each
};

// Describes one LayerState through layers[0], walked for five layers. Tile, map and band pointers
// are written as offsets from VRAM, the tile-flag arrays or the colours. NONE(4, 1) reserves four
// stream bytes where the column table pointer would be.
const Field kLayer[] = {
    ONE(2, s.ppu.layers[0].nHofs),
    ONE(2, s.ppu.layers[0].nVofs),
    ONE(2, s.ppu.layers[0].nScrollX),
    ONE(2, s.ppu.layers[0].nScrollY),
    ONE(2, s.ppu.layers[0].nHMask),
    ONE(2, s.ppu.layers[0].nVMask),
    ONE(2, s.ppu.layers[0].nMapBase),
    ONE(1, s.ppu.layers[0].nCharBase),
    ONE(2, s.ppu.layers[0].nCharBaseTile),
    ONE(1, s.ppu.layers[0].nDepthLow),
    ONE(1, s.ppu.layers[0].nDepthHigh),
    ONE(1, s.ppu.layers[0].nBitDepthCode),
    RELATIVES(kBaseVram, 3, s.ppu.layers[0].pTiles8),  // pTiles8, pTiles4, pTiles2
    RELATIVE(kBaseTileFlags2, s.ppu.layers[0].pNonZero2),
    RELATIVE(kBaseTileFlags4, s.ppu.layers[0].pNonZero4),
    RELATIVE(kBaseTileFlags8, s.ppu.layers[0].pNonZero8),
    RELATIVE(kBaseVram, s.ppu.layers[0].pTiles),
    ONE(4, s.ppu.layers[0].nPaletteCopyOffset),
    RELATIVE(kBaseColours, s.ppu.layers[0].pPalette),
    RELATIVES(kBaseVram, 4, s.ppu.layers[0].apMapQuadrant[0]),
    RELATIVE(kBaseVram, s.ppu.layers[0].pBandRow),
    ONE(2, s.ppu.layers[0].nBandY),
    NONE(4, 1),  // the column table pointer, rebuilt from the map size
    ONE(2, s.ppu.layers[0].nBandHeight),
    ONE(2, s.ppu.layers[0].nBandStep),
    ONE(2, s.ppu.layers[0].nBandRemaining),
    ONE(4, s.ppu.layers[0].nScreenReg),
};

// The order of entries is the stream order, so inserting, removing or reordering any entry changes
// where every later field sits in the stream. VRAM is located through pVram at kVramSize one-byte
// values, and gather zero-fills it when pVram is null. The final field is read only from version 5
// streams on, and restored values must pass holdsVisibleLineCount.
const Field kPictureUnit[] = {
    Field{.kind = FieldKind::Value, .width = 1, .count = uint32_t(KPPU::kVramSize), .hostSize = 1, .stride = 1,
          .locate = [](KMRD::System& s) { return s.ppu.pVram; }},
    BYTES(4096, s.ppu.aNonZero2bpp),
    BYTES(2048, s.ppu.aNonZero4bpp),
    BYTES(1024, s.ppu.aNonZero8bpp),
    ONE(1, s.ppu.nVramIncOnHigh),
    ONE(1, s.ppu.nVramRemap),
    ONE(2, s.ppu.nVramAddr),
    ARRAY(2, 2, s.ppu.nVramStepLow),  // with nVramStepHigh
    ONE(2, s.ppu.nVramReadLatch),
    ONE(4, s.ppu.nTileCacheNeed),
    ARRAY(2, 48, s.ppu.aDirtyStart[0][0]),  // the dirty starts and ends of the three caches
    ONE(1, s.ppu.bTileCachesDirty),
    BYTES(544, s.ppu.sprites.aOam),
    NONE(1, 128),
    ONE(1, s.ppu.sprites.bOamLatchFull),
    ONE(2, s.ppu.sprites.nOamAddr),
    ONE(2, s.ppu.sprites.nOamIndex),
    ONE(2, s.ppu.sprites.nOamReload),
    ARRAY(1, 2, s.ppu.sprites.nOamLatch[0]),
    ONE(1, s.ppu.sprites.nObjSelLow),
    ONE(1, s.ppu.sprites.nObjSelSize),
    ONE(4, s.ppu.sprites.nObjNameBase),
    ONE(4, s.ppu.sprites.nObjNameStep),
    ONE(4, s.ppu.nTitleWatch),
    ARRAY(1, 4, s.ppu.sprites.aObjSize[0]),
    ONE(1, s.ppu.sprites.bOamPriorityRotate),
    ONE(1, s.ppu.sprites.nFirstSprite),
    ONE(2, s.ppu.sprites.nRangeOverLine),
    ONE(2, s.ppu.sprites.nTimeOverLine),
    BYTES(239, s.ppu.sprites.aLineSpriteCount),
    BYTES(239 * 32, s.ppu.sprites.aLineSprites),
    BYTES(239, s.ppu.sprites.aLineDropCount),
    ONE(1, s.ppu.sprites.bSpriteListsDirty),
    RELATIVES(kBaseColours, 256, s.ppu.sprites.apSpritePalette[0]),  // with apSpritePaletteMath
    RECORDS(128, sizeof(KPPU::SpriteRecord), kSprite),
    ONE(1, s.ppu.nPpu1OpenBus),
    ONE(1, s.ppu.nPpu2OpenBus),
    ONE(2, s.ppu.nVisibleLines),
    RECORDS(2, sizeof(KPPU::ScreenState), kScreen),
    BYTES(6, s.ppu.aWindowShape),
    ARRAY(4, 5, s.ppu.aRegionMask[0]),
    ONE(4, s.ppu.bTitleFixedSpritePalette),
    RECORDS(5, sizeof(KPPU::LayerState), kLayer),
    ONE(1, s.ppu.bForcedBlank),
    ONE(1, s.ppu.nBrightness),
    ONE(4, s.ppu.nLineStep),
    ONE(2, s.ppu.nTargetLine),
    ONE(2, s.ppu.nRenderedLine),
    ONE(1, s.ppu.nLastRunLine),
    RELATIVE(kBaseFrame, s.ppu.pNextLine256),
    RELATIVE(kBaseFrame, s.ppu.pNextLine512),
    ONE(4, s.ppu.nTitleMathState),
    ONE(1, s.ppu.nBgModeReg),
    ONE(1, s.ppu.nRenderState),
    ONE(1, s.ppu.nBgMode),
    ONE(1, s.ppu.nBg3Priority),
    ONE(1, s.ppu.nMosaicReg),
    ONE(1, s.ppu.nMosaicSize),
    ONE(1, s.ppu.nMosaicStartLine),
    ONE(2, s.ppu.nM7A),
    ONE(2, s.ppu.nM7B),
    ONE(2, s.ppu.nM7C),
    ONE(2, s.ppu.nM7D),
    ONE(2, s.ppu.nM7X),
    ONE(2, s.ppu.nM7Y),
    ONE(2, s.ppu.nM7CentreX),
    ONE(2, s.ppu.nM7CentreY),
    ONE(4, s.ppu.nMulResult),
    ONE(1, s.ppu.bMode7Changed),
    ONE(1, s.ppu.nM7FlipV),
    ONE(1, s.ppu.nM7FlipH),
    ONE(1, s.ppu.nM7Over),
    ONE(2, s.ppu.nCgramAddr),
    ARRAY(2, 257, s.ppu.aCgram[0]),
    ARRAY(2, 257, s.ppu.aCgramMath[0]),
    ARRAY(2, 257, s.ppu.aCgramNoMath[0]),
    ONE(2, s.ppu.nBackdropFlag),
    ONE(2, s.ppu.nBackdrop),
    ONE(2, s.ppu.nBrightenLevel),
    ONE(2, s.ppu.bDimEnable),
    ONE(2, s.ppu.bPatchEnableA),
    ONE(2, s.ppu.bPatchEnableB),
    ONE(4, s.ppu.nWindowSel),
    ONE(4, s.ppu.nWindowSelDone),
    ONE(2, s.ppu.nWindowLogic),
    ONE(2, s.ppu.nWindowLogicDone),
    ARRAY(1, 4, s.ppu.aWindowEdge[0]),
    ARRAY(1, 4, s.ppu.aWindowBound[0]),
    ONE(2, s.ppu.nWindowCase),
    ONE(1, s.ppu.nWindowSwap),
    BYTES(17, &s.ppu.bMathActive),  // the colour-maths bytes up to bInterlace
    Field{.kind = FieldKind::RangeRenderer, .count = 1, .stride = sizeof(void*),
          .locate = [](KMRD::System& s) { return bytesOf(s.ppu.pRenderLines); }},
    // The frame's latched visible-line count; older streams latch the register's.
    SINCE(ACCEPTING(ONE(2, s.ppu.nFrameVisibleLines), KMRD::holdsVisibleLineCount), 5),
};

} // namespace

// The table has static storage, so the returned span stays valid for the whole program.
std::span<const Field> pictureUnitFields() {
    return kPictureUnit;
}

} // namespace statesaver
