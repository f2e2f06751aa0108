// Power-on of the picture unit and its rebuild after a state load. A loaded state brings the bytes
// of another run, pointers included; every pointer is therefore recomputed here from indices and
// every index that could reach outside the record is clamped first.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "emulator/ppu/FixedColourSmoothing.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/PpuInternal.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

template <typename T>
T* alignUp(void* p, uintptr_t alignment) {
    const uintptr_t v = (reinterpret_cast<uintptr_t>(p) + alignment - 1) & ~(alignment - 1);
    return reinterpret_cast<T*>(v);
}

// Depth codes of BG1-BG4, low-priority then high-priority tiles.
constexpr uint8_t kLayerDepths[4][2] = {{0x16, 0x1E}, {0x12, 0x1A}, {0x06, 0x0E}, {0x02, 0x0A}};

// Titles whose state-saver files are taken mid-frame and need a fresh frame buffer.
constexpr int32_t kMidFrameStateTitles[] = {4667, 4668, 4669, 4674, 4675, 4677};

void placeStorage(KPPU& k) {
    k.pVram = alignUp<uint8_t>(k.aVramStorage, 64);
    k.pTiles2bpp = k.pVram + KPPU::kVramSize;
    k.pTiles4bpp = k.pVram + 2 * KPPU::kVramSize;
    k.pTiles8bpp = k.pVram + 3 * KPPU::kVramSize;
    for (KPPU::FrameBuffer& frame : k.aFrames) frame.pPixels = alignUp<uint16_t>(frame.aPixelArea, 32);
    k.subScreen.pOut = KPPU::s_subColourLines;
    k.subScreen.pAux = KPPU::s_subDepthLines;
    k.mainScreen.pAux = KPPU::s_mainDepthLines;
}

void computeCgramCopies(KPPU& k, int entries) {
    for (int i = 0; i < entries; ++i) {
        k.aCgramMath[i] = k.aCgram[i] & 0x7FFF;
        k.aCgramNoMath[i] = k.aCgram[i] | 0x8000;
    }
}

void publishFrame(KPPU& k, KPPU::FrameBuffer* frame) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    std::atomic_ref<KPPU::FrameBuffer*>(k.pCurFrame).store(frame, std::memory_order_release);
}

// The count the restored frame latched: the stream's, or the register's for a stream without it.
int loadedFrameLines(const KPPU& k) {
    const int stored = k.nFrameVisibleLines;
    return stored == 224 || stored == 239 ? stored : k.nVisibleLines > 224 ? 239 : 224;
}

void resetRuns(KPPU& k, KPPU::FrameBuffer& frame) {
    const uint8_t widthCode = static_cast<uint8_t>(k.nRenderState - 1);
    frame.nRunCount = 0;
    frame.nLines256 = frame.nLines512 = 0;
    frame.aRuns[0] = {0, widthCode, k.nBrightness};
    frame.nVisibleLines = static_cast<uint8_t>(loadedFrameLines(k));
    if (k.nLastRunLine != 0) {
        frame.nRunCount = 1;
        frame.aRuns[1] = {static_cast<uint8_t>(k.nRenderedLine), widthCode, k.nBrightness};
    }
}

uint16_t* line512Start(const KPPU& k, const KPPU::FrameBuffer& frame) {
    return frame.pPixels + (k.bInterlace ? 479 : 239) * 512;
}

// The buffer whose pixel start is nearest to a pointer; -1 when none lies within one buffer of it.
int nearestFrame(const KPPU& k, const void* pointer) {
    if (!pointer) return -1;
    const auto target = reinterpret_cast<uintptr_t>(pointer);
    int best = -1;
    uintptr_t bestDistance = sizeof(KPPU::FrameBuffer);
    for (int i = 0; i < 4; ++i) {
        const auto start = reinterpret_cast<uintptr_t>(k.aFrames[i].pPixels);
        const uintptr_t distance = target > start ? target - start : start - target;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Where the main line pointer stands after nRenderedLine lines, as the frame layout places them:
// 256-pixel lines upward from the pixel start, 512-pixel lines downward from line 239 (479 when
// interlaced, where each line takes two rows and a frame's first call one more). The cursor of the
// other width tells how many of the lines went to it; one that claims more lines than were drawn
// counts none.
uint16_t* impliedMainOut(const KPPU& k, const KPPU::FrameBuffer& frame, const uint16_t* next256,
                         const uint16_t* next512) {
    const int rendered = k.nRenderedLine;
    const bool interlace = k.bInterlace != 0;
    uint16_t* start512 = line512Start(k, frame);
    if (k.nRenderState == 1) {
        const ptrdiff_t rows = (start512 - next512) / 512;
        const ptrdiff_t wide = interlace ? rows / 2 : rows;
        const ptrdiff_t narrow = wide >= 0 && wide <= rendered ? rendered - wide : rendered;
        return frame.pPixels + narrow * 256;
    }
    const ptrdiff_t narrow = (next256 - frame.pPixels) / 256;
    const ptrdiff_t wide = narrow >= 0 && narrow <= rendered ? rendered - narrow : rendered;
    ptrdiff_t rows = wide;
    if (interlace && wide > 0) rows = narrow == 0 || narrow > rendered ? 2 * wide + 1 : 2 * wide;
    return start512 - rows * 512;
}

// Keeps a write position that lies on a whole line inside the buffer; otherwise gives the fallback.
uint16_t* keepInside(const KPPU::FrameBuffer& frame, uint16_t* position, uint16_t* fallback) {
    const auto start = reinterpret_cast<uintptr_t>(frame.pPixels);
    const auto p = reinterpret_cast<uintptr_t>(position);
    const uintptr_t lastLine = start + (KPPU::kFrameLines - 1) * KPPU::kFrameLineBytes;
    if (p < start || p > lastLine || (p - start) % 512 != 0) return fallback;
    return position;
}

// The map mask a layer's kind allows (the low bits of its index byte on both screens): mode 7's BG1
// 0x1FFF; 16-pixel-wide tiles (and EXTBG's BG2, which keeps its last mask) 0x1FF or 0x3FF, as
// loaded; every other kind 0x1FF. Register writes never give a kind another mask.
uint16_t mapMaskForKind(const KPPU& k, int layer) {
    const int mainKind = k.mainScreen.aRendererIndex[layer] & 15, subKind = k.subScreen.aRendererIndex[layer] & 15;
    if (layer == 0 && mainKind == 6 && subKind == 6) return 0x1FFF;
    const auto wideTiles = [](int kind) { return kind == 1 || kind == 3 || kind == 5 || kind == 7; };
    const KPPU::LayerState& l = k.layers[layer];
    if (wideTiles(mainKind) && wideTiles(subKind) && l.nHMask == 0x3FF && l.nVMask == 0x3FF) return 0x3FF;
    return 0x1FF;
}

void clampLoadedIndices(KPPU& k) {
    k.nVisibleLines = k.nVisibleLines > 224 ? 239 : 224;
    if (k.nRenderState != 2) k.nRenderState = 1;
    // The frame's lines are those it latched, whatever the register says now.
    const int frameLines = loadedFrameLines(k);
    k.nRenderedLine = static_cast<int16_t>(std::clamp<int>(k.nRenderedLine, 0, frameLines));
    k.nTargetLine = static_cast<int16_t>(std::clamp<int>(k.nTargetLine, 0, frameLines));
    k.nLastRunLine = static_cast<uint8_t>(std::min<int>(k.nLastRunLine, frameLines));
    k.nLineStep = k.nRenderState == 1 ? 256 : -512;
    k.nVramRemap &= 3;
    k.nCgramAddr &= 0x1FF;
    k.nBgMode &= 7;
    k.nBrightness &= 15;
    k.nMosaicSize = static_cast<uint8_t>((k.nMosaicReg >> 4) + 1);
    for (KPPU::FrameBuffer& frame : k.aFrames) {
        frame.nRunCount = static_cast<uint8_t>(std::min(int(frame.nRunCount), KPPU::kMaxLineRuns - 1));
        frame.nVisibleLines = static_cast<uint8_t>(std::min(int(frame.nVisibleLines), 239));
    }

    KPPU::SpriteUnit& u = k.sprites;
    u.nOamAddr &= 0x3FF;
    u.nOamIndex = u.nOamAddr & 0x200 ? u.nOamAddr & ~0x1E0 : u.nOamAddr;
    u.nOamReload &= 0x3FE;
    u.nFirstSprite &= 0x7F;
    u.bOamLatchFull &= 1;
    u.nObjNameBase &= 0xC000;
    u.nObjNameStep = std::clamp<uint32_t>(u.nObjNameStep & 0xE000, 0x2000, 0x8000);
    for (uint8_t& size : u.aObjSize) size = std::clamp<uint8_t>(size & 0x78, 8, 64);
    for (int line = 0; line < 239; ++line) {
        u.aLineSpriteCount[line] = std::min<uint8_t>(u.aLineSpriteCount[line], 32);
        u.aLineDropCount[line] = std::min(u.aLineDropCount[line], u.aLineSpriteCount[line]);
        for (uint8_t& sprite : u.aLineSprites[line]) sprite &= 0x7F;
    }

    for (KPPU::ScreenState* screen : {&k.subScreen, &k.mainScreen}) {
        screen->nLayerCount = std::min<uint8_t>(screen->nLayerCount, 4);
        screen->nFirstLayer = std::min<uint8_t>(screen->nFirstLayer, 4);
        for (uint8_t& layer : screen->aDrawList) layer &= 3;
        for (auto& window : screen->aLayerWindow) window[1] = std::min<uint8_t>(window[1], 3);
        screen->aColourWindow[1] = std::min<uint8_t>(screen->aColourWindow[1], 3);
        screen->nSpritePaletteShift = screen->nSpritePaletteShift ? 128 : 0;
    }
    // Masks and scrolls as the register writes derive them: the renderers index their column
    // tables and tile maps by the scrolls.
    for (int layer = 0; layer < 4; ++layer) {
        KPPU::LayerState& l = k.layers[layer];
        l.nHMask = l.nVMask = mapMaskForKind(k, layer);
        ppu::setScroll(l);
    }
    for (KPPU::LayerState& layer : k.layers) {
        layer.nBitDepthCode = static_cast<uint8_t>(std::clamp<int>(layer.nBitDepthCode, 1, 3));
        layer.nPaletteCopyOffset = layer.nPaletteCopyOffset ? -514 : 0;
        layer.pPalette = &k.aCgramNoMath[0];
        layer.pBandRow = nullptr;
        layer.pBandDepth = nullptr;
        layer.pBandColour = nullptr;
        layer.nBandHeight = 0;
        layer.nBandRemaining = 0;
    }
}

// Step 5 of the rebuild: put the frame cursors back onto the ring.
void restoreFrameCursors(KPPU& k, KPPU::StateSource source) {
    if (source == KPPU::StateSource::QuickSave) {
        const int index = std::max(nearestFrame(k, k.pNextLine256), 0);
        KPPU::FrameBuffer& frame = k.aFrames[index];
        k.pNextLine256 = frame.pPixels;
        k.pNextLine512 = line512Start(k, frame);
        resetRuns(k, frame);
        for (int i = 0; i < 4; ++i) k.aFrames[i].bComplete = i != index;
        k.mainScreen.pOut = k.nRenderState == 1 ? k.pNextLine256 + k.nRenderedLine * 256
                                                : k.pNextLine512 - k.nRenderedLine * 512;
        publishFrame(k, &frame);
        return;
    }

    // State-saver files keep the write positions of the two widths once they lie inside the
    // current buffer. The stream holds no main line pointer: the one of the run before the load is
    // kept only where the loaded counters put it, which is where it is derived from them. The buffer
    // latches the loaded frame's visible-line count: its vertical blank comes where it did.
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (k.pCurFrame == &k.aFrames[i]) index = i;
    if (index < 0) index = std::max(nearestFrame(k, k.pNextLine256), 0);
    KPPU::FrameBuffer* frame = &k.aFrames[index];
    const auto offsetOf = [&](uint16_t* p) { return p - frame->pPixels; };
    uint16_t* next256 = keepInside(*frame, k.pNextLine256, frame->pPixels);
    uint16_t* next512 = keepInside(*frame, k.pNextLine512, line512Start(k, *frame));
    uint16_t* out = impliedMainOut(k, *frame, next256, next512);
    publishFrame(k, frame);

    const bool midFrameTitle = std::find(std::begin(kMidFrameStateTitles), std::end(kMidFrameStateTitles),
                                         nTitleNumber) != std::end(kMidFrameStateTitles);
    if (midFrameTitle && k.nTargetLine != 0) {
        if (frame->bComplete) {
            KPPU::FrameBuffer* next = &k.aFrames[(index + 1) & 3];
            const ptrdiff_t off256 = offsetOf(next256), off512 = offsetOf(next512), offOut = offsetOf(out);
            next256 = next->pPixels + off256;
            next512 = next->pPixels + off512;
            out = next->pPixels + offOut;
            frame = next;
            publishFrame(k, frame);
        }
        frame->bComplete = 0;
        resetRuns(k, *frame);
        if (k.nRenderState == 1) out = frame->pPixels + k.nRenderedLine * 256;
    }
    frame->nVisibleLines = static_cast<uint8_t>(loadedFrameLines(k));
    k.pNextLine256 = next256;
    k.pNextLine512 = next512;
    k.mainScreen.pOut = out;
}

// The registry entry of a loaded pointer's address within one family, or null. A linear walk: the
// address copy of the registry may not be built when a test loads a state.
const KPPU::RegistryEntry* registered(uintptr_t address, KPPU::RendererFamily family) {
    for (const KPPU::RegistryEntry& entry : KPPU::s_rendererRegistry) {
        const bool sameFamily = (family == KPPU::RendererFamily::Layer) == (entry.layerFunction != nullptr);
        if (sameFamily && entry.address() == address) return &entry;
    }
    return nullptr;
}

// Step 6: renderer pointers come from the stream; a slot keeps only a registered function of its
// own kind, and every id byte is made to match its slot.
void checkRendererSlots(KPPU& k) {
    for (KPPU::ScreenState* screen : {&k.subScreen, &k.mainScreen})
        for (int slot = 0; slot < 5; ++slot) {
            const auto address = reinterpret_cast<uintptr_t>(screen->apRenderer[slot]);
            if (const KPPU::RegistryEntry* entry = registered(address, KPPU::RendererFamily::Layer)) {
                screen->aRendererId[slot] = entry->rendererId;
            } else {
                const KPPU::LineRenderer& chosen = KPPU::s_lineRenderers[screen->aRendererIndex[slot]];
                screen->apRenderer[slot] = chosen.function;
                screen->aRendererId[slot] = static_cast<uint8_t>(chosen.id);
            }
        }
    const auto address = reinterpret_cast<uintptr_t>(k.pRenderLines);
    if (const KPPU::RegistryEntry* entry = registered(address, KPPU::RendererFamily::LineRange))
        k.nRenderLinesId = entry->lineRangeNumber;
    else
        KPPU::s_decoders.selectLineRenderer(k);
}

} // namespace

void KPPU::powerOn(KPPU& k, System* owner, uint16_t visibleLines) {
    // Title 4397's colour-RAM override pair is hook state the picture unit holds (TitleHookAccess.h):
    // like the rest of the hook state it lives on across a reset (a built record holds zeros).
    const uint16_t patchEnableA = k.bPatchEnableA, patchEnableB = k.bPatchEnableB;
    std::memset(static_cast<void*>(&k), 0, sizeof k);
    k.bPatchEnableA = patchEnableA;
    k.bPatchEnableB = patchEnableB;
    k.pSystem = owner;
    placeStorage(k);

    // 1. Frame ring.
    k.nRenderedLine = k.nTargetLine = 0;
    k.bForcedBlank = 1;
    k.pCurFrame = &k.aFrames[0];
    k.nBrightness = 15;
    k.nLastRunLine = 0;

    // 2. Sprite unit.
    SpriteUnit& u = k.sprites;
    u.aObjSize[0] = 8;
    u.aObjSize[1] = 16;
    u.aObjSize[2] = 8;
    u.aObjSize[3] = 16;
    u.nRangeOverLine = u.nTimeOverLine = 0x7FFF;
    s_decoders.decodeSprites(k, 0, 128);

    // 3. VRAM port and caches.
    k.nVramStepLow = 2;
    for (int depth = 0; depth < 3; ++depth)
        for (int region = 0; region < 8; ++region) {
            k.aDirtyStart[depth][region] = 0xFFFF;
            k.aDirtyEnd[depth][region] = 0;
        }

    // 4. CGRAM: a colour ramp, except for the one title that expects black.
    if (nTitleNumber != 4366)
        for (int i = 0; i < 256; ++i)
            k.aCgram[i] = static_cast<uint16_t>((i & 7) * 4 | (((i >> 3) & 7) * 4) << 5 | ((i >> 6) * 8) << 10);
    computeCgramCopies(k, 257);
    k.nBackdropFlag = 0x8000;
    k.nBackdrop = static_cast<uint16_t>(k.aCgramMath[0] | 0x8000);

    // 5. Cursors and the initial line-range renderer.
    k.pNextLine256 = k.aFrames[0].pPixels;
    k.pNextLine512 = k.aFrames[0].pPixels + 239 * 512;
    k.nRenderState = 1;
    k.pRenderLines = s_decoders.initialLineRenderer;
    k.nRenderLinesId = 4;
    k.mainScreen.pOut = k.pNextLine256;
    k.nLineStep = 256;
    k.nVisibleLines = visibleLines > 224 ? 239 : 224;

    // 6. Window records: the last edge byte of each stays 255 from here on.
    for (ScreenState* screen : {&k.subScreen, &k.mainScreen}) {
        for (auto& window : screen->aLayerWindow) window[7] = 255;
        screen->aColourWindow[7] = 255;
    }

    // 7. Windows, the main screen's sprite renderer, sprite palettes, depths and tilemaps.
    s_decoders.updateWindows(k);
    k.mainScreen.aRendererIndex[4] = 8;
    k.mainScreen.aRendererId[4] = 3;
    k.mainScreen.apRenderer[4] = s_decoders.lineRenderers ? s_decoders.lineRenderers[8].function : nullptr;
    for (int i = 0; i < 128; ++i) u.apSpritePalette[i] = u.apSpritePaletteMath[i] = &k.aCgramNoMath[128];
    for (int layer = 0; layer < 4; ++layer) {
        k.layers[layer].nDepthLow = kLayerDepths[layer][0];
        k.layers[layer].nDepthHigh = kLayerDepths[layer][1];
        s_decoders.setScreenBase(k, layer, 0);
    }

    // 8. Mode-0 values through the register decoders.
    k.nBgMode = 0;
    s_decoders.setCharBase12(k, 0);
    s_decoders.setCharBase34(k, 0);
    s_decoders.setBGMode(k, 9);
    s_decoders.setBGMode(k, 0);
    s_decoders.setObjectSelect(k, 255);
    s_decoders.setObjectSelect(k, 0);
    s_decoders.setMosaic(k, 0);
    k.bMathBackdrop = 0;
    k.bMathCopies = 0;
    k.nMathReg = 0;
    k.nScrollLatch = 0;
    if (bPseudoHiresTitle) k.bPseudoHires = 0;
}

void KPPU::afterStateLoad(KPPU& k, StateSource source) {
    // Pointers into the record first: nothing below may follow a pointer from the stream.
    placeStorage(k);
    clampLoadedIndices(k);
    k.nBackdropLinesEnd = 0;
    for (int layer = 0; layer < 5; ++layer) ppu::setMapPointers(k, layer);
    for (int sprite = 0; sprite < 128; ++sprite) ppu::setSpritePointers(k, sprite);

    // 1. CGRAM copies and colour maths.
    computeCgramCopies(k, 256);
    ppu::setScreenPalettes(k);
    s_decoders.updateColourMath(k);

    // 2. Every tile cache region from VRAM.
    markAllTileCachesDirty(k);
    for (int region = 0; region < 8; ++region) {
        flushTileCache2bpp(k, region);
        flushTileCache4bpp(k, region);
        flushTileCache8bpp(k, region);
    }

    // 3. Sprites.
    s_decoders.decodeSprites(k, 0, 128);

    // 4. Character bases: from the 8-bpp pointer when it lies in that cache, else the stored index.
    for (int layer = 0; layer < 5; ++layer) {
        LayerState& l = k.layers[layer];
        const auto p = reinterpret_cast<uintptr_t>(l.pTiles8);
        const auto cache = reinterpret_cast<uintptr_t>(k.pTiles8bpp);
        const int base = p >= cache && p < cache + kVramSize ? int((p - cache) >> 13) : l.nCharBase;
        setLayerCharBase(k, layer, base & 7);
    }

    // 5. Frame cursors.
    restoreFrameCursors(k, source);

    // 6. Renderer slots.
    checkRendererSlots(k);

    if (bLinePostProcess) {
        std::memset(s_fixedColourHistory, 0, sizeof s_fixedColourHistory);
        ppu::g_fixedColourComponents = {};
    }
}

} // namespace KMRD
