// The picture unit: video memories, register state, everything derived from it for fast line
// rendering, and the ring of four frame buffers. A plain record embedded in KMRD::System; it holds
// pointers into itself, so it is never copied, and a state load must be followed by afterStateLoad.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace KMRD {

struct System;

struct KPPU {
    struct ScreenState;

    // Layer line renderer: draws one layer (0-3 = BG1-BG4, 4 = sprites) of the current line.
    using LayerRenderFn = void (*)(KPPU& ppu, ScreenState& screen, int layer);
    // Line-range renderer: draws lines nRenderedLine .. nTargetLine - 1.
    using RenderLinesFn = void (*)(KPPU& ppu);

    struct LineRenderer {
        LayerRenderFn function;
        uint32_t id;
    };

    // One renderer known to the save-state format: a layer renderer or a line-range renderer. The
    // two function types are held apart, so a slot is only ever given a function of its own type.
    struct RegistryEntry {
        uint16_t key;
        LayerRenderFn layerFunction; // null for line-range renderers
        RenderLinesFn linesFunction; // null for layer renderers
        uint8_t lineRangeNumber;     // 1-5, 0 for layer renderers
        uint8_t rendererId;          // 0x01-0x2B, 0 for line-range renderers
        uintptr_t address() const {
            return layerFunction ? reinterpret_cast<uintptr_t>(layerFunction)
                                 : reinterpret_cast<uintptr_t>(linesFunction);
        }
    };
    enum class RendererFamily { Layer, LineRange };

    struct SpriteRecord {
        const uint8_t* pTiles;
        uint16_t nTileOffset;
        uint8_t nTile;
        uint8_t nNameTable;
        int16_t nX;
        int16_t nRight;
        uint8_t nY;
        uint8_t nPalette;
        uint8_t nDepth;
        uint8_t bFlipH;
        uint8_t nFlipV;
        uint8_t nColumnStep;
        uint8_t nRowFlip;
        uint8_t bLarge;
        uint8_t nWidth;
        int8_t nHeight;
        uint8_t nVisibleColumns;
        uint8_t nColumns;
    };

    struct SpriteUnit {
        uint8_t aOam[544];
        uint8_t bOamLatchFull;
        uint16_t nOamAddr;
        uint16_t nOamIndex;
        uint16_t nOamReload;
        uint8_t nOamLatch[2];
        uint8_t nObjSelLow;
        uint8_t nObjSelSize;
        uint32_t nObjNameBase;
        uint32_t nObjNameStep;
        uint8_t aObjSize[4];
        uint8_t bOamPriorityRotate;
        uint8_t nFirstSprite;
        uint16_t nRangeOverLine;
        uint16_t nTimeOverLine;
        uint8_t aLineSpriteCount[239];
        uint8_t aLineSprites[239][32];
        uint8_t aLineDropCount[239];
        uint8_t bSpriteListsDirty;
        const uint16_t* apSpritePalette[128];
        const uint16_t* apSpritePaletteMath[128];
        SpriteRecord aSprite[128];
    };

    struct ScreenState {
        uint16_t* pOut;
        uint8_t* pAux;
        uint8_t nLayerCount;
        uint8_t nLayersReg;
        uint8_t nLayersEff;
        uint8_t nLayersAvail;
        uint8_t nWindowLayers;
        uint8_t nColourWindowSaved;
        uint8_t nColourWindowMode;
        uint8_t aDrawList[4];
        uint8_t aRendererIndex[5];
        LayerRenderFn apRenderer[5];
        uint8_t aRendererId[5];
        const uint16_t* apPalette[4];
        int32_t nSpritePaletteShift;
        uint8_t bSprites;
        uint8_t nFirstLayer;
        // Per BG1-BG4 and sprites: shape code, segment count, three {first, last} column pairs.
        uint8_t aLayerWindow[5][8];
        uint8_t aColourWindow[8];
    };

    struct LayerState {
        uint16_t nHofs;
        uint16_t nVofs;
        int16_t nScrollX;
        int16_t nScrollY;
        uint16_t nHMask;
        uint16_t nVMask;
        uint16_t nMapBase;
        uint8_t nScreenReg;
        uint8_t nCharRegionShift;
        uint16_t nCharBaseTile;
        uint8_t nDepthLow;
        uint8_t nDepthHigh;
        uint8_t nBitDepthCode;
        uint8_t nCharBase;
        const uint8_t* pTiles8;
        const uint8_t* pTiles4;
        const uint8_t* pTiles2;
        const uint8_t* pNonZero2;
        const uint8_t* pNonZero4;
        const uint8_t* pNonZero8;
        const uint8_t* pTiles;
        int32_t nPaletteCopyOffset;
        const uint16_t* pPalette;
        const uint16_t* apMapQuadrant[4];
        const uint16_t* pBandRow;
        uint16_t nBandY;
        const uint16_t* pMapColumns;
        uint8_t* pBandDepth;
        uint16_t* pBandColour;
        uint16_t nBandHeight;
        int16_t nBandStep;
        uint16_t nBandRemaining;
    };

    // Brightness and line width of a stretch of lines; the exporter applies them per stretch.
    struct LineRun {
        uint8_t nFirstLine;
        uint8_t nWidthCode; // render state - 1: 0 = 256 pixels, 1 = 512 pixels
        uint8_t nBrightness;
    };

    static constexpr int kFrameLines = 480;
    static constexpr int kFrameLineBytes = 1024;
    static constexpr int kMaxLineRuns = 239;
    static constexpr int kMaxBackdropLines = 240;

    struct FrameBuffer {
        // 256-pixel lines grow upward from pPixels, 512-pixel lines downward from pixel line 239
        // (479 when interlaced), so a frame of any mix of widths never overlaps itself.
        uint8_t aPixelArea[kFrameLines * kFrameLineBytes + 64];
        uint16_t* pPixels; // first 32-byte boundary inside aPixelArea
        uint8_t nVisibleLines;
        uint8_t nLines256;
        uint8_t nLines512;
        uint8_t nRunCount; // newest run while rendering; terminator index once complete
        LineRun aRuns[kMaxLineRuns];
        uint8_t bComplete;
        uint16_t nBackdrop; // at the frame's end: the export shows it on rows no line run stored
    };

    static constexpr size_t kVramSize = 0x10000;

    // ---- 1. VRAM port and tile caches
    uint8_t nVramIncOnHigh;
    uint8_t nVramRemap;
    uint16_t nVramAddr;
    uint16_t nVramStepLow;
    uint16_t nVramStepHigh;
    uint16_t nVramReadLatch;
    uint32_t nTileCacheNeed;
    uint16_t aDirtyStart[3][8];
    uint16_t aDirtyEnd[3][8];
    uint8_t bTileCachesDirty;
    uint8_t* pVram;
    uint8_t* pTiles2bpp;
    uint8_t* pTiles4bpp;
    uint8_t* pTiles8bpp;
    uint8_t aNonZero2bpp[4096];
    uint8_t aNonZero4bpp[2048];
    uint8_t aNonZero8bpp[1024];
    uint8_t aVramStorage[4 * kVramSize + 64];

    // ---- 2. Sprites
    SpriteUnit sprites;

    // ---- 3. Ownership and shared registers
    System* pSystem;
    uint8_t nPpu1OpenBus;
    uint8_t nPpu2OpenBus;
    uint16_t nVisibleLines;

    // ---- 4. Screens (the sub screen first)
    ScreenState subScreen;
    ScreenState mainScreen;

    // ---- 5. Window and layer masks
    uint8_t aWindowShape[6];
    uint32_t aRegionMask[5];
    uint8_t bTitleFixedSpritePalette;

    // ---- 6. Layers: BG1-BG4, then the sprite layer
    LayerState layers[5];

    // ---- 7. Frame bookkeeping
    uint8_t bForcedBlank;
    uint8_t nBrightness;
    int16_t nTargetLine;
    int16_t nRenderedLine;
    uint8_t nLastRunLine;
    // The visible-line count of the frame being drawn as the state formats carry it: set before every
    // save; a load latches it into the frame it restores (0, a stream without it: the register's count).
    uint16_t nFrameVisibleLines;
    // Pending lines nRenderedLine .. nBackdropLinesEnd - 1 were passed with the backdrops kept here:
    // a write that changed only the backdrop drew nothing (see keepLineBackdrops). Not saved: a frame
    // ends with every line drawn.
    int16_t nBackdropLinesEnd;
    uint16_t aLineBackdrops[kMaxBackdropLines];

    // ---- 8. Frame ring
    FrameBuffer aFrames[4];

    // ---- 9. Frame and mode state
    FrameBuffer* pCurFrame; // published to the display thread behind a full barrier
    uint16_t* pNextLine256;
    uint16_t* pNextLine512;
    int32_t nLineStep;
    uint8_t nBgModeReg;
    uint8_t nBg3Priority;
    uint8_t nBgMode;
    uint8_t nRenderState;
    uint8_t nMosaicReg;
    uint8_t nMosaicSize;
    uint8_t nMosaicStartLine;
    uint8_t nScrollLatch;
    int16_t nM7A, nM7B, nM7C, nM7D;
    uint16_t nM7X, nM7Y;
    int16_t nM7CentreX, nM7CentreY;
    int32_t nMulResult;
    uint8_t bMode7Changed;
    uint8_t nM7FlipV, nM7FlipH, nM7Over;

    // ---- 10. CGRAM: as written, then the maths copy (bit 15 clear) exactly 514 bytes before the
    // no-maths copy (bit 15 set), so a layer switches copies with one added offset.
    uint16_t nCgramAddr;
    uint16_t aCgram[257];
    uint16_t aCgramMath[257];
    uint16_t aCgramNoMath[257];
    uint16_t nBackdropFlag;
    uint16_t nBackdrop;
    int32_t nPaletteEventA;
    int32_t nPaletteEventB;
    int32_t bPaletteEventSeen;
    uint16_t nBrightenLevel;
    int16_t bDimEnable;
    int32_t bTintEnable;
    uint32_t nTintLevel;
    uint16_t bPatchEnableA;
    uint16_t bPatchEnableB;

    // ---- 11. Window and colour-maths registers
    uint32_t nWindowSel;
    uint32_t nWindowSelDone;
    uint16_t nWindowLogic;
    uint16_t nWindowLogicDone;
    uint8_t aWindowEdge[4];
    uint8_t aWindowBound[4];
    uint16_t nWindowCase;
    uint8_t nWindowSwap;
    uint8_t bMathActive;
    uint8_t bSubScreenNeeded;
    uint8_t bSubHasLayers;
    uint8_t bAddSubScreen;
    uint8_t bDirectColour;
    uint8_t bAddSubScreenSaved;
    uint8_t nMathLayersSaved;
    uint8_t nMathReg;
    uint8_t nMathHalf;
    uint8_t nMathMode;
    uint8_t bMathHalf;
    uint8_t nMathLayers;
    uint8_t bMathBackdrop;
    uint8_t bMathCopies;
    uint8_t bExtBg;
    uint8_t bPseudoHires;
    uint8_t bInterlace;

    // ---- 12. Renderer selection and per-title state
    RenderLinesFn pRenderLines;
    uint8_t nRenderLinesId;
    uint32_t nTitleMathState;
    int32_t nTitleWatch;
    // The first line of the last range that line-range renderer 4 or 5 drew: at the end of a frame,
    // where its last mid-frame change took effect (0 when nothing changed mid-frame). Read by the
    // per-title frame hooks; not saved.
    uint16_t rangeSample;

    // ================================================================ operations

    // Power-on and state load (the picture-unit part of System::powerOn / afterStateLoad).
    enum class StateSource { QuickSave, StateSaver };
    static void powerOn(KPPU& k, System* owner, uint16_t visibleLines);
    static void afterStateLoad(KPPU& k, StateSource source);

    // Bus page ($2100-$21FF and the coprocessor window).
    static uint16_t readIO(KPPU& k, uint32_t address);
    static uint32_t writeIO(KPPU& k, uint32_t address, uint32_t value);

    // Register writes and reads of the page with more to them than one decoder call; the write
    // twins that DMA and HDMA call are among them.
    static void writeINIDISP(KPPU& k, uint32_t value);          // $2100
    static void writeVramControl(KPPU& k, uint32_t value);      // $2115
    static void writeVramAddressLow(KPPU& k, uint32_t value);   // $2116
    static void writeVramAddressHigh(KPPU& k, uint32_t value);  // $2117
    static void refillVramReadLatch(KPPU& k);
    static uint8_t readVramData(KPPU& k, int half);             // $2139 (0), $213A (1)
    static void writeCGRAMData(KPPU& k, uint32_t value);        // $2122
    static uint8_t readCGRAMData(KPPU& k);                      // $213B
    static void setCOLDATA(KPPU& k, uint32_t value);            // $2132
    // Per-title adjustments made at the page (PageTitleRules.cpp).
    static void title4102Blanking(KPPU& k, System& sys, uint32_t value);
    static uint32_t titleWindowSelect(const KPPU& k, uint32_t value);
    static uint32_t titleFixedColourValue(KPPU& k, System& sys, uint32_t value);
    static void titleFixedColourEasing(KPPU& k);

    // Frame ring and lazy rendering.
    static void renderPending(KPPU& k);
    // Backdrop-only writes under renderers 4 and 5: the pending lines keep the backdrop they were
    // passed with and are drawn later, several such writes in one call (whose bands then span lines
    // of different backdrops). A write that changes what the kept lines show without drawing first
    // (VRAM, OAM) draws them first with settleLineBackdrops.
    static bool keepsLineBackdrops(const KPPU& k);
    static void keepLineBackdrops(KPPU& k);
    static void settleLineBackdrops(KPPU& k) {
        if (k.nBackdropLinesEnd > k.nRenderedLine) drawKeptLines(k);
    }
    static void drawKeptLines(KPPU& k);
    // A line-range renderer over the pending lines, one call per run of lines with one kept backdrop.
    static void renderBackdropRuns(KPPU& k, RenderLinesFn render);
    static void openLineRun(KPPU& k);
    static void beginFrame(KPPU& k);
    static void flushLines(KPPU& k);
    // Width change: swaps the two write positions and records the width in a line run.
    static void setRenderState(KPPU& k, uint8_t state);
    // The brightness part of a $2100 write: opens a line run when the brightness changes.
    static void applyBrightness(KPPU& k, uint8_t inidisp);
    // Index of pCurFrame in aFrames.
    static int currentFrameIndex(const KPPU& k);
    // The visible-line count beginFrame latched for the frame being drawn (nVisibleLines while no
    // frame has begun). The frame runner opens vertical blank from it, once per frame, whatever
    // $2133 writes meanwhile.
    static int frameVisibleLines(const KPPU& k) {
        const int latched = k.pCurFrame ? k.pCurFrame->nVisibleLines : 0;
        if (latched == 224 || latched == 239) return latched;
        return k.nVisibleLines > 224 ? 239 : 224;
    }
    // Whether `lines` lines of `entries` entries from the main line pointer, one nLineStep apart,
    // lie inside the frame being drawn. A restored state whose pointer and counters disagree gets
    // its lines counted but not drawn.
    static bool frameHolds(const KPPU& k, int lines, int entries);

    // VRAM ports and tile caches.
    static uint32_t translateVramAddress(const KPPU& k);
    static uint32_t remapMode1(const KPPU& k);
    static void writeVramDataLow(KPPU& k, uint32_t value);
    static void writeVramDataHigh(KPPU& k, uint32_t value);
    static void writeVramBlock(KPPU& k, const uint8_t* source, int count, int sourceStep,
                               uint8_t& pendingHigh);
    static void dmaWriteVramLow(KPPU& k, uint32_t newByte, uint32_t oldByte, uint32_t address);
    static void dmaWriteVramHigh(KPPU& k, uint32_t newByte, uint32_t oldByte, uint32_t address);
    static void flushTileCache2bpp(KPPU& k, int region);
    static void flushTileCache4bpp(KPPU& k, int region);
    static void flushTileCache8bpp(KPPU& k, int region);
    // Marks every region of every bit depth dirty (used after a state load).
    static void markAllTileCachesDirty(KPPU& k);

    // Sprites: OAM ports ($2101-$2104, $2138), OAM DMA, decoded records and line lists.
    static void writeOAMAddressLow(SpriteUnit& sprites, uint32_t value);
    static void writeOAMAddressHigh(SpriteUnit& sprites, uint32_t value);
    static void writeOAMData(KPPU& k, uint32_t value);
    static void writeOAMBlock(KPPU& k, const uint8_t* source, int count);
    static uint8_t readOAMData(KPPU& k);
    static void reloadOamAddress(SpriteUnit& sprites);
    static void decodeSprites(KPPU& k, int first, int end);
    static void buildSpriteLines(KPPU& k, int lines);
    // Copies count bytes and reports the changed span [first, end) (first == end: nothing changed).
    struct ChangedSpan {
        int first;
        int end;
    };
    static ChangedSpan copyChangedSpan(uint8_t* destination, const uint8_t* source, int count);

    // Register decoding and render state.
    static void setBGMode(KPPU& k, uint32_t value);                 // $2105
    static void setMosaic(KPPU& k, uint32_t value);                 // $2106
    static void setScreenBase(KPPU& k, int layer, uint32_t value);  // $2107-$210A
    static void setCharBase12(KPPU& k, uint32_t value);             // $210B
    static void setCharBase34(KPPU& k, uint32_t value);             // $210C
    static void writeBGHOFS(KPPU& k, int layer, uint32_t value);    // $210D, $210F, $2111, $2113
    static void writeBGVOFS(KPPU& k, int layer, uint32_t value);    // $210E, $2110, $2112, $2114
    static void writeBG2HOFS(KPPU& k, uint32_t value);
    static void writeBG4HOFS(KPPU& k, uint32_t value);
    static void writeBG4VOFS(KPPU& k, uint32_t value);
    static void setMode7Select(KPPU& k, uint32_t value);            // $211A
    static void writeMode7Matrix(KPPU& k, int index, uint32_t value); // $211B-$211E (index 0-3)
    static void setMode7CentreX(KPPU& k, uint32_t value);           // $211F
    static void setMode7CentreY(KPPU& k, uint32_t value);           // $2120
    static void setWindowSelect(KPPU& k, int index, uint32_t value); // $2123-$2125 (index 0-2)
    static void setWindowEdge(KPPU& k, int index, uint32_t value);  // $2126-$2129 (index 0-3)
    static void setWindowLogic(KPPU& k, int index, uint32_t value); // $212A-$212B (index 0-1)
    static void setMainLayers(KPPU& k, uint32_t value);             // $212C
    static void setSubLayers(KPPU& k, uint32_t value);              // $212D
    static void setMainWindowLayers(KPPU& k, uint32_t value);       // $212E
    static void setSubWindowLayers(KPPU& k, uint32_t value);        // $212F
    static void setColourMathSelect(KPPU& k, uint32_t value);       // $2130
    static void setColourMathLayers(KPPU& k, uint32_t value);       // $2131
    static void setScreenInit(KPPU& k, uint32_t value);             // $2133
    static void setObjectSelect(KPPU& k, uint32_t value);           // $2101
    // Internal steps of the decoders.
    static void setLayerKind(KPPU& k, int layer, int sizeBit, int kind);
    static void setLayerCharBase(KPPU& k, int layer, int base);
    // Before every state write: the tile-cache pointers of BG1-BG4 again from each layer's character
    // base (8 KiB units) and bit depth, so the writers store what the layer registers say.
    static void refreshLayerPointers(KPPU& k);
    static void updateWindows(KPPU& k);
    static void buildWindowState(KPPU& k);
    static void buildDrawList(KPPU& k, ScreenState& screen);
    static void buildRenderers(KPPU& k);
    static void rebuildRenderers(KPPU& k);
    // Title 4272, after the high byte of a CGRAM write of entry `entry`.
    static void fixTitle4272Palette(KPPU& k, int entry);
    // The union of the region masks of the layers drawn on both screens; newly needed regions are
    // flushed at once.
    static void updateTileCacheNeed(KPPU& k);
    static void updateColourMath(KPPU& k);
    static void selectLineRenderer(KPPU& k);
    static void titleColourMathFix(KPPU& k);

    // Line-range renderers.
    static void renderLines1(KPPU& k);
    static void renderLines2(KPPU& k);
    static void renderLines3(KPPU& k);
    static void renderLines4(KPPU& k);
    static void renderLines5(KPPU& k);

    // Renderer 5's span copies from the main to the sub work lines: n depth bytes and n colour
    // entries; the backdrop form then gives every entry whose copied depth is 0 `colour`.
    static void copySpan(uint8_t* destinationDepth, uint16_t* destinationColour, const uint8_t* sourceDepth,
                         const uint16_t* sourceColour, int n);
    static void copySpanWithBackdrop(uint8_t* destinationDepth, uint16_t* destinationColour,
                                     const uint8_t* sourceDepth, const uint16_t* sourceColour, int n,
                                     uint16_t colour);
    // Renderer 5's band members for a layer that the sub work lines hold alone: its band's main
    // entries (inside the layer's main window spans) from the sub lines, by the depth rule of the
    // layer's own members; the last-drawn form leaves the depth line as it is.
    static void copyBandFromSub(KPPU& k, ScreenState& screen, int layer);
    static void copyBandFromSubLast(KPPU& k, ScreenState& screen, int layer);
    // Moves a BG layer's band state on past the band just drawn.
    static void advanceLayerBand(LayerState& layer);

    // Compositing: colour maths over `count` drawn lines at both screens' line pointers, which it
    // leaves one line past the last.
    static void composeLines(KPPU& k, uint16_t count);
    static uint16_t addColours(uint16_t a, uint16_t b);
    static uint16_t subtractColours(uint16_t a, uint16_t b);
    static uint16_t subtractHalveColours(uint16_t a, uint16_t b);
    // s_windowMask from the main screen's colour window spans.
    static void buildWindowMask(KPPU& k);
    // s_windowMask for the titles with the general-renderer window rule: 1 outside both screens'
    // colour window spans.
    static void buildGeneralWindowMask(KPPU& k);
    // Fixed-colour flash smoothing of one line (titles 4150-4153); advances both line pointers.
    static void smoothFixedColourLine(KPPU& k);

    // Layer line renderers by id. The empty ones share renderEmpty's behaviour but keep their own
    // addresses, since the save-state keys tell them apart.
    static void renderEmpty(KPPU& k, ScreenState& screen, int layer);
#define KMRD_LAYER_RENDERER(id) static void renderLine_##id(KPPU& k, ScreenState& screen, int layer);
    KMRD_LAYER_RENDERER(01) KMRD_LAYER_RENDERER(02) KMRD_LAYER_RENDERER(03) KMRD_LAYER_RENDERER(04)
    KMRD_LAYER_RENDERER(05) KMRD_LAYER_RENDERER(06) KMRD_LAYER_RENDERER(07) KMRD_LAYER_RENDERER(08)
    KMRD_LAYER_RENDERER(09) KMRD_LAYER_RENDERER(0A) KMRD_LAYER_RENDERER(0B) KMRD_LAYER_RENDERER(0C)
    KMRD_LAYER_RENDERER(0D) KMRD_LAYER_RENDERER(0E) KMRD_LAYER_RENDERER(0F) KMRD_LAYER_RENDERER(10)
    KMRD_LAYER_RENDERER(11) KMRD_LAYER_RENDERER(12) KMRD_LAYER_RENDERER(13) KMRD_LAYER_RENDERER(14)
    KMRD_LAYER_RENDERER(15) KMRD_LAYER_RENDERER(16) KMRD_LAYER_RENDERER(17) KMRD_LAYER_RENDERER(18)
    KMRD_LAYER_RENDERER(19) KMRD_LAYER_RENDERER(1A) KMRD_LAYER_RENDERER(1B) KMRD_LAYER_RENDERER(1C)
    KMRD_LAYER_RENDERER(1D) KMRD_LAYER_RENDERER(1E) KMRD_LAYER_RENDERER(1F) KMRD_LAYER_RENDERER(20)
    KMRD_LAYER_RENDERER(21) KMRD_LAYER_RENDERER(22) KMRD_LAYER_RENDERER(23) KMRD_LAYER_RENDERER(24)
    KMRD_LAYER_RENDERER(25) KMRD_LAYER_RENDERER(26) KMRD_LAYER_RENDERER(27) KMRD_LAYER_RENDERER(28)
    KMRD_LAYER_RENDERER(29) KMRD_LAYER_RENDERER(2A) KMRD_LAYER_RENDERER(2B)
#undef KMRD_LAYER_RENDERER

    // Renderer registry lookups. Both answer entry 0 (key 0x100, the empty renderer) on a miss and
    // when the entry found belongs to the other family.
    static const RegistryEntry& rendererByKey(uint32_t key, RendererFamily family);
    static const RegistryEntry& rendererByFunction(LayerRenderFn function);
    static const RegistryEntry& rendererByFunction(RenderLinesFn function);
    // The state key of a live renderer pointer; an unregistered pointer asserts in debug builds and
    // answers 0x100, leaving the live field alone.
    static uint16_t rendererStateKey(LayerRenderFn function);
    static uint16_t rendererStateKey(RenderLinesFn function);
    // Sorts the address copy of the registry; run at every title load, before any state is read.
    static void buildRendererRegistryByAddress();

    // CGRAM.
    static void writeCGRAMBlock(KPPU& k, const uint8_t* colours, int count);

    // Register decoders that power-on, the frame start and the state-load rebuild call. They go
    // through this table so the units that own them can be built and tested apart; the default
    // entries do only what power-on needs.
    struct Decoders {
        void (*setCharBase12)(KPPU&, uint32_t);
        void (*setCharBase34)(KPPU&, uint32_t);
        void (*setBGMode)(KPPU&, uint32_t);
        void (*setObjectSelect)(KPPU&, uint32_t);
        void (*setMosaic)(KPPU&, uint32_t);
        void (*setScreenBase)(KPPU&, int, uint32_t);
        void (*updateWindows)(KPPU&);
        void (*updateColourMath)(KPPU&);
        void (*selectLineRenderer)(KPPU&);
        void (*decodeSprites)(KPPU&, int, int);
        void (*buildSpriteLines)(KPPU&, int);
        RenderLinesFn initialLineRenderer; // line-range renderer 4
        const LineRenderer* lineRenderers; // the 256-entry layer renderer table, or null
    };
    static Decoders s_decoders;

    // Renderer tables and shared line work storage.
    static const std::array<LineRenderer, 256> s_lineRenderers;
    static const std::array<LayerRenderFn, 256> s_lineRenderersFast;
    static const std::array<RegistryEntry, 48> s_rendererRegistry;
    static RegistryEntry s_rendererRegistryByAddress[48];
    static uint16_t s_subColourLines[480 * 512];
    static uint8_t s_subDepthLines[480 * 512];
    static uint8_t s_mainDepthLines[480 * 512];
    static uint8_t s_windowMask[256];
    // Six records of 10 bytes per line 0-239: red, green, blue, segment count, three segments.
    static uint8_t s_fixedColourHistory[14400];
    static const int16_t s_fixedColourWeights[6]; // 1/256 units
    // Direct colour of an 8-bit pixel value (mode 7 and the fast 8-bpp member).
    static const std::array<uint16_t, 256> s_directColour;
};

static_assert(offsetof(KPPU, aCgramNoMath) - offsetof(KPPU, aCgramMath) == 514,
              "the two CGRAM copies must be exactly 514 bytes apart");
static_assert(sizeof(KPPU::LineRun) == 3);
static_assert(sizeof(KPPU::FrameBuffer::aRuns) == 239 * 3);

} // namespace KMRD
