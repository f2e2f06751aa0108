// The picture unit's QuickSave fields: frame bookkeeping, mode and colour registers, colour memory,
// the two screen records, the five layer records, the VRAM port and its tile caches, the sprite unit.
#include <cstddef>

#include "emulator/cpu/RestoredStateLimits.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSaveFields.h"

namespace quicksave {

namespace {

using KMRD::KPPU;

// Returns a record member's address as bytes, so every locate lambda yields `uint8_t*` whatever
// the member's type. For an array member this is its first element, and the codec reaches later
// elements through count and stride, plus inner and outerStride for SCREEN and LAYER.
template <typename T>
uint8_t* pictureUnitBytesOf(T& value) {
    // No copy is made: the codec reads and writes the live member through this pointer.
    return reinterpret_cast<uint8_t*>(&value);
}

// One value, or an array of `n` values, of the record.
#define PPU(t, type, n, field) \
    QuickSaveField{.tag = t, .hostSize = sizeof(type), .count = n, .stride = sizeof(type), \
                   .locate = [](KMRD::System& s) { return pictureUnitBytesOf(s.ppu.field); }}
// One field of each of the two screen records (the sub screen first), `per` elements each.
#define SCREEN(t, type, per, field, ...)                                                          \
    QuickSaveField{.tag = t, .hostSize = sizeof(type), .count = 2 * (per), .stride = sizeof(type),   \
                   .locate = [](KMRD::System& s) { return pictureUnitBytesOf(s.ppu.subScreen.field); },       \
                   .inner = per, .outerStride = sizeof(KPPU::ScreenState) __VA_ARGS__}
// One field of each of the five layer records.
#define LAYER(t, type, per, field)                                                                \
    QuickSaveField{.tag = t, .hostSize = sizeof(type), .count = 5 * (per), .stride = sizeof(type),   \
                   .locate = [](KMRD::System& s) { return pictureUnitBytesOf(s.ppu.layers[0].field); },       \
                   .inner = per, .outerStride = sizeof(KPPU::LayerState)}
// These macros only fill a QuickSaveField, and SPRITES is PPU with the path under the sprite unit.
// SCREEN and LAYER locate the first record (subScreen, `layers[0]`) and set count to records times
// per. For example, LAYER(0xC42, void*, 4, apMapQuadrant) gives count 20, inner 4 and an
// outerStride of one LayerState. SCREEN puts `__VA_ARGS__` right after outerStride with no comma,
// so 0xB0B passes an empty argument followed by `, .renderer = kLayerRenderers`.
#define SPRITES(t, type, n, field) PPU(t, type, n, sprites.field)

// SCREEN and 0xB10 locate only subScreen's member and reach mainScreen's one outerStride later.
// That works only while mainScreen starts exactly one ScreenState after subScreen.
static_assert(offsetof(KPPU, mainScreen) - offsetof(KPPU, subScreen) == sizeof(KPPU::ScreenState));
// 0xB10 takes 48 bytes from aLayerWindow as a single element with inner 1. With the colour window
// table starting 40 bytes in, those bytes cover the layer table and the first 8 bytes from
// aColourWindow on.
static_assert(offsetof(KPPU::ScreenState, aColourWindow) - offsetof(KPPU::ScreenState, aLayerWindow) == 40,
              "0xB10 holds both window tables as one 48-byte element");
// 0xE28 lists 256 pointers from apSpritePalette with a stride of one pointer. Elements 128 to 255
// fall in apSpritePaletteMath only while that table directly follows the first 128 pointers.
static_assert(offsetof(KPPU::SpriteUnit, apSpritePaletteMath) - offsetof(KPPU::SpriteUnit, apSpritePalette) ==
              128 * sizeof(void*), "0xE28 holds both sprite palette tables");

// Entries are in ascending tag order. A `held` below `count` means the stream carries more
// elements than the record keeps: encodeRow zero-fills the payload and writes only the held
// elements, and decodeRow applies only those. For example, 0xA11's sixth 4-byte mask is written as
// zeros and ignored on load. Entries that treat adjacent members as one array (0xC20, 0xC30,
// 0xD13) rely on those members being contiguous. 0xE0A's four sizes form one 4-byte element, which
// storeValue byte-reverses like any 4-byte value.
const QuickSaveField kPictureUnitFields[] = {
    PPU(0xA01, uint8_t, 1, nPpu1OpenBus),
    PPU(0xA02, uint8_t, 1, nPpu2OpenBus),
    PPU(0xA03, uint16_t, 1, nVisibleLines),
    PPU(0xA10, uint8_t, 6, aWindowShape),
    // Six masks in the stream; the record keeps five (BG1-BG4 and sprites).
    QuickSaveField{.tag = 0xA11, .hostSize = 4, .count = 6, .stride = 4,
                   .locate = [](KMRD::System& s) { return pictureUnitBytesOf(s.ppu.aRegionMask); }, .held = 5},
    PPU(0xA20, uint8_t, 1, bForcedBlank),
    PPU(0xA22, uint8_t, 1, nBrightness),
    PPU(0xA30, int16_t, 1, nTargetLine),
    PPU(0xA31, int16_t, 1, nRenderedLine),
    PPU(0xA32, uint8_t, 1, nLastRunLine),
    PPU(0xA50, uint16_t*, 1, pNextLine256),
    PPU(0xA52, uint16_t*, 1, pNextLine512),
    PPU(0xA54, int32_t, 1, nLineStep),
    PPU(0xA60, uint8_t, 1, nBgModeReg),
    PPU(0xA61, uint8_t, 1, nBg3Priority),
    PPU(0xA62, uint8_t, 1, nBgMode),
    PPU(0xA63, uint8_t, 1, nRenderState),
    PPU(0xA64, uint8_t, 1, nMosaicReg),
    PPU(0xA65, uint8_t, 1, nMosaicSize),
    PPU(0xA66, uint8_t, 1, nMosaicStartLine),
    PPU(0xA71, int16_t, 1, nM7A),
    PPU(0xA72, int16_t, 1, nM7B),
    PPU(0xA73, int16_t, 1, nM7C),
    PPU(0xA74, int16_t, 1, nM7D),
    PPU(0xA75, uint16_t, 1, nM7X),
    PPU(0xA76, uint16_t, 1, nM7Y),
    PPU(0xA77, int32_t, 1, nMulResult),
    PPU(0xA78, uint8_t, 1, bMode7Changed),
    PPU(0xA79, uint8_t, 1, nM7FlipV),
    PPU(0xA7A, uint8_t, 1, nM7FlipH),
    PPU(0xA7B, uint8_t, 1, nM7Over),
    PPU(0xA7C, int16_t, 1, nM7CentreX),
    PPU(0xA7D, int16_t, 1, nM7CentreY),
    PPU(0xA80, uint16_t, 1, nCgramAddr),
    PPU(0xA81, uint16_t, 257, aCgram),
    PPU(0xA82, uint16_t, 257, aCgramMath),
    PPU(0xA83, uint16_t, 257, aCgramNoMath),
    PPU(0xA84, uint16_t, 1, nBackdropFlag),
    PPU(0xA85, uint16_t, 1, nBackdrop),
    PPU(0xA90, uint32_t, 1, nWindowSel),
    PPU(0xA91, uint32_t, 1, nWindowSelDone),
    PPU(0xA92, uint16_t, 1, nWindowLogic),
    PPU(0xA93, uint16_t, 1, nWindowLogicDone),
    PPU(0xA94, uint8_t, 4, aWindowEdge),
    PPU(0xA95, uint8_t, 4, aWindowBound),
    PPU(0xA96, uint16_t, 1, nWindowCase),
    PPU(0xA97, uint8_t, 1, nWindowSwap),
    PPU(0xAA0, uint8_t, 1, bMathActive),
    PPU(0xAA1, uint8_t, 1, bSubScreenNeeded),
    PPU(0xAA2, uint8_t, 1, bSubHasLayers),
    PPU(0xAA3, uint8_t, 1, bAddSubScreen),
    PPU(0xAA4, uint8_t, 1, bDirectColour),
    PPU(0xAA6, uint8_t, 1, bAddSubScreenSaved),
    PPU(0xAA7, uint8_t, 1, nMathLayersSaved),
    PPU(0xAA8, uint8_t, 1, nMathReg),
    PPU(0xAA9, uint8_t, 1, nMathHalf),
    PPU(0xAAA, uint8_t, 1, nMathMode),
    PPU(0xAAB, uint8_t, 1, bMathHalf),
    PPU(0xAAC, uint8_t, 1, nMathLayers),
    PPU(0xAAD, uint8_t, 1, bMathBackdrop),
    QuickSaveField{.tag = 0xAAE, .hostSize = sizeof(void*), .count = 1, .stride = sizeof(void*),
                   .locate = [](KMRD::System& s) { return pictureUnitBytesOf(s.ppu.pRenderLines); },
                   .renderer = kLineRangeRenderer},
    PPU(0xAAF, uint8_t, 1, bMathCopies),
    PPU(0xAB0, uint8_t, 1, bExtBg),
    PPU(0xAB1, uint8_t, 1, bPseudoHires),
    PPU(0xAB2, uint8_t, 1, bInterlace),

    SCREEN(0xB03, uint8_t, 1, nLayerCount),
    SCREEN(0xB04, uint8_t, 1, nLayersReg),
    SCREEN(0xB05, uint8_t, 1, nLayersEff),
    SCREEN(0xB06, uint8_t, 1, nLayersAvail),
    SCREEN(0xB07, uint8_t, 1, nWindowLayers),
    SCREEN(0xB08, uint8_t, 1, nColourWindowSaved),
    SCREEN(0xB09, uint8_t, 5, aRendererIndex),
    SCREEN(0xB0A, uint8_t, 5, aRendererId),
    SCREEN(0xB0B, void*, 5, apRenderer, , .renderer = kLayerRenderers),
    SCREEN(0xB0C, void*, 4, apPalette),
    SCREEN(0xB0D, int32_t, 1, nSpritePaletteShift),
    SCREEN(0xB0E, uint8_t, 1, bSprites),
    SCREEN(0xB0F, uint8_t, 1, nFirstLayer),
    QuickSaveField{.tag = 0xB10, .hostSize = 48, .count = 2, .stride = 48,
                   .locate = [](KMRD::System& s) { return pictureUnitBytesOf(s.ppu.subScreen.aLayerWindow); }, .inner = 1,
                   .outerStride = sizeof(KPPU::ScreenState)},
    SCREEN(0xB11, uint8_t, 1, nColourWindowMode),

    LAYER(0xC01, uint16_t, 1, nHofs),
    LAYER(0xC02, uint16_t, 1, nVofs),
    LAYER(0xC03, int16_t, 1, nScrollX),
    LAYER(0xC04, int16_t, 1, nScrollY),
    LAYER(0xC05, uint16_t, 1, nHMask),
    LAYER(0xC06, uint16_t, 1, nVMask),
    LAYER(0xC10, uint16_t, 1, nMapBase),
    LAYER(0xC11, uint8_t, 1, nScreenReg),
    LAYER(0xC13, uint16_t, 1, nCharBaseTile),
    LAYER(0xC20, uint8_t, 2, nDepthLow),  // with nDepthHigh
    LAYER(0xC21, uint8_t, 1, nBitDepthCode),
    LAYER(0xC30, void*, 3, pTiles8),  // pTiles8, pTiles4, pTiles2
    LAYER(0xC31, void*, 1, pNonZero2),
    LAYER(0xC32, void*, 1, pNonZero4),
    LAYER(0xC33, void*, 1, pNonZero8),
    LAYER(0xC34, void*, 1, pTiles),
    LAYER(0xC40, void*, 1, pPalette),
    LAYER(0xC41, int32_t, 1, nPaletteCopyOffset),
    LAYER(0xC42, void*, 4, apMapQuadrant),
    LAYER(0xC43, void*, 1, pBandRow),
    LAYER(0xC44, uint16_t, 1, nBandY),
    LAYER(0xC50, uint16_t, 1, nBandHeight),
    LAYER(0xC51, int16_t, 1, nBandStep),
    LAYER(0xC52, uint16_t, 1, nBandRemaining),

    PPU(0xD02, uint8_t, 4096, aNonZero2bpp),
    PPU(0xD03, uint8_t, 2048, aNonZero4bpp),
    PPU(0xD04, uint8_t, 1024, aNonZero8bpp),
    QuickSaveField{.tag = 0xD06, .hostSize = 2, .count = 32768, .stride = 2,
                   .locate = [](KMRD::System& s) { return s.ppu.pVram; }},
    PPU(0xD10, uint8_t, 1, nVramIncOnHigh),
    PPU(0xD11, uint8_t, 1, nVramRemap),
    PPU(0xD12, uint16_t, 1, nVramAddr),
    PPU(0xD13, uint16_t, 2, nVramStepLow),  // with nVramStepHigh
    PPU(0xD14, uint8_t, 2, nVramReadLatch),  // its two bytes
    PPU(0xD15, uint32_t, 1, nTileCacheNeed),
    PPU(0xD20, uint16_t, 8, aDirtyStart[0]),
    PPU(0xD21, uint16_t, 8, aDirtyStart[1]),
    PPU(0xD22, uint16_t, 8, aDirtyStart[2]),
    PPU(0xD23, uint16_t, 8, aDirtyEnd[0]),
    PPU(0xD24, uint16_t, 8, aDirtyEnd[1]),
    PPU(0xD25, uint16_t, 8, aDirtyEnd[2]),
    PPU(0xD26, uint8_t, 1, bTileCachesDirty),

    // 672 bytes in the stream; the record keeps the 544 of the sprite attribute memory.
    QuickSaveField{.tag = 0xE00, .hostSize = 1, .count = 672, .stride = 1,
                   .locate = [](KMRD::System& s) { return s.ppu.sprites.aOam; }, .held = 544},
    SPRITES(0xE01, uint8_t, 1, bOamLatchFull),
    SPRITES(0xE02, uint16_t, 1, nOamAddr),
    SPRITES(0xE03, uint16_t, 1, nOamIndex),
    SPRITES(0xE04, uint16_t, 1, nOamReload),
    SPRITES(0xE05, uint8_t, 2, nOamLatch),
    SPRITES(0xE06, uint8_t, 1, nObjSelLow),
    SPRITES(0xE07, uint8_t, 1, nObjSelSize),
    SPRITES(0xE08, uint32_t, 1, nObjNameBase),
    SPRITES(0xE09, uint32_t, 1, nObjNameStep),
    QuickSaveField{.tag = 0xE0A, .hostSize = 4, .count = 1, .stride = 4,
                   .locate = [](KMRD::System& s) { return s.ppu.sprites.aObjSize; }},  // the four sizes
    SPRITES(0xE20, uint8_t, 1, bOamPriorityRotate),
    SPRITES(0xE21, uint8_t, 1, nFirstSprite),
    SPRITES(0xE22, uint16_t, 1, nRangeOverLine),
    SPRITES(0xE23, uint16_t, 1, nTimeOverLine),
    SPRITES(0xE24, uint8_t, 239, aLineSpriteCount),
    QuickSaveField{.tag = 0xE25, .hostSize = 32, .count = 239, .stride = 32,
                   .locate = [](KMRD::System& s) { return s.ppu.sprites.aLineSprites[0]; }},
    SPRITES(0xE26, uint8_t, 239, aLineDropCount),
    SPRITES(0xE27, uint8_t, 1, bSpriteListsDirty),
    SPRITES(0xE28, void*, 256, apSpritePalette),
    // The frame's latched visible-line count; a stream without it latches the register's.
    QuickSaveField{.tag = 0xFE5, .hostSize = 2, .count = 1, .stride = 2,
                   .locate = [](KMRD::System& s) { return pictureUnitBytesOf(s.ppu.nFrameVisibleLines); },
                   .accepts = KMRD::holdsVisibleLineCount},
};

#undef PPU
#undef SCREEN
#undef LAYER
#undef SPRITES

} // namespace

// The array has static storage, so the returned span stays valid for the whole run. 0xD06 locates
// through pVram, which may be null: encodeRow then writes zeros and decodeRow skips the row.
// 0xFE5's `accepts` runs only in the check pass. Read zeroes nFrameVisibleLines before applying
// rows, so a stream without 0xFE5 leaves it 0.
std::span<const QuickSaveField> pictureUnitSaveFields() {
    // 0xAAE and 0xB0B hold renderer function pointers, which the codec stores as registry keys
    // through encodeRenderer. When decoding, an unknown key gives the registry's first entry.
    return kPictureUnitFields;
}

} // namespace quicksave
