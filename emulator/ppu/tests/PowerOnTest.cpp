/*
 * Checks that powering on the picture unit leaves a fixed starting state: a colour ramp in CGRAM,
 * VRAM and frame buffers aligned, tile caches at fixed distances from VRAM, the first renderer and
 * full-line window records, and the visible line count given at power-on. Each test builds its own
 * owner through makePoweredOn, so no state carries between tests. The one exception is the global
 * title number, which is set before power-on and reset straight after. The first test keeps its
 * checks as name, getter and expected value, so a failing check names its field.
 */
#include <cstddef>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

// Turns a pointer into an integer so the checks can take byte distances between buffers and test
// alignment.
uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Expected ramp value of CGRAM entry i: bits 0-2 give red in steps of 4, bits 3-5 give green in
// steps of 4, and bits 6-7 give blue in steps of 8.
uint16_t rampColour(int i) {
    // For i = 173: red 5*4 = 20, green ((173 >> 3) & 7)*4 = 20, blue (173 >> 6)*8 = 16, giving 20
    // | 640 | 16384 = 17044. The products bind before the shifts, and the shifts before the ors.
    return static_cast<uint16_t>((i & 7) * 4 | ((i >> 3) & 7) * 4 << 5 | (i >> 6) * 8 << 10);
}

// One named expectation. Every getter returns int64_t, so field values, pointer equalities and
// byte distances can all sit in one table.
struct Check {
    std::string what;
    std::function<int64_t(const KPPU&)> actual;
    int64_t expected;
};

TEST(PowerOn, StateMatchesTable) {
    auto owner = makePoweredOn(224);
    const KPPU& k = owner->ppu;
    // Start of frame buffer 0's aligned pixels. The lambdas capture it by reference to measure the
    // output pointers against it.
    const uint16_t* pixels = k.aFrames[0].pPixels;
    // The nBackdrop entry's expected value is evaluated when the table is built, so it tests
    // agreement with entry 0, not a fixed colour.
    const std::vector<Check> checks = {
        {"CGRAM entry 1 (red 4)", [](const KPPU& k) { return k.aCgram[1]; }, 4},
        {"CGRAM entry 8 (green 4)", [](const KPPU& k) { return k.aCgram[8]; }, 4 << 5},
        {"CGRAM entry 64 (blue 8)", [](const KPPU& k) { return k.aCgram[64]; }, 8 << 10},
        {"CGRAM entry 255", [](const KPPU& k) { return k.aCgram[255]; }, rampColour(255)},
        {"CGRAM entry 173", [](const KPPU& k) { return k.aCgram[173]; }, rampColour(173)},
        {"fixed colour", [](const KPPU& k) { return k.aCgram[256]; }, 0},
        {"maths copy of 255", [](const KPPU& k) { return k.aCgramMath[255]; }, rampColour(255)},
        {"no-maths copy of 255", [](const KPPU& k) { return k.aCgramNoMath[255]; }, rampColour(255) | 0x8000},
        {"nBackdropFlag", [](const KPPU& k) { return k.nBackdropFlag; }, 0x8000},
        {"nBackdrop", [](const KPPU& k) { return k.nBackdrop; }, k.aCgram[0] | 0x8000},
        {"pRenderLines is renderer 4",
         [](const KPPU& k) { return k.pRenderLines == KPPU::s_decoders.initialLineRenderer; }, 1},
        {"nRenderLinesId", [](const KPPU& k) { return k.nRenderLinesId; }, 4},
        {"pNextLine256 - pixel start", [&](const KPPU& k) { return address(k.pNextLine256) - address(pixels); }, 0},
        {"pNextLine512 - pixel start", [&](const KPPU& k) { return address(k.pNextLine512) - address(pixels); },
         239 * 1024},
        {"main pOut - pixel start", [&](const KPPU& k) { return address(k.mainScreen.pOut) - address(pixels); }, 0},
        {"nLineStep", [](const KPPU& k) { return k.nLineStep; }, 256},
        {"nRenderState", [](const KPPU& k) { return k.nRenderState; }, 1},
        {"pCurFrame is buffer 0", [](const KPPU& k) { return k.pCurFrame == &k.aFrames[0]; }, 1},
        {"bForcedBlank", [](const KPPU& k) { return k.bForcedBlank; }, 1},
        {"nBrightness", [](const KPPU& k) { return k.nBrightness; }, 15},
        {"nVisibleLines", [](const KPPU& k) { return k.nVisibleLines; }, 224},
        {"nVramStepLow", [](const KPPU& k) { return k.nVramStepLow; }, 2},
        {"nVramStepHigh", [](const KPPU& k) { return k.nVramStepHigh; }, 0},
        {"dirty start 8bpp region 7", [](const KPPU& k) { return k.aDirtyStart[2][7]; }, 0xFFFF},
        {"dirty end 2bpp region 0", [](const KPPU& k) { return k.aDirtyEnd[0][0]; }, 0},
        {"pVram 64-byte aligned", [](const KPPU& k) { return address(k.pVram) % 64; }, 0},
        {"pVram inside storage", [](const KPPU& k) { return address(k.pVram) - address(k.aVramStorage) < 64; }, 1},
        {"2bpp cache follows VRAM", [](const KPPU& k) { return address(k.pTiles2bpp) - address(k.pVram); }, 0x10000},
        {"4bpp cache", [](const KPPU& k) { return address(k.pTiles4bpp) - address(k.pVram); }, 0x20000},
        {"8bpp cache", [](const KPPU& k) { return address(k.pTiles8bpp) - address(k.pVram); }, 0x30000},
        {"CGRAM copy distance", [](const KPPU& k) { return address(k.aCgramNoMath) - address(k.aCgramMath); }, 514},
        {"sprite sizes", [](const KPPU& k) {
             // Packs the first four sizes with the first one on top, so 0x08100810 reads as 8, 16,
             // 8, 16.
             const uint8_t* s = k.sprites.aObjSize;
             return s[0] << 24 | s[1] << 16 | s[2] << 8 | s[3];
         }, 0x08100810},
        {"nRangeOverLine", [](const KPPU& k) { return k.sprites.nRangeOverLine; }, 0x7FFF},
        {"nTimeOverLine", [](const KPPU& k) { return k.sprites.nTimeOverLine; }, 0x7FFF},
        {"sprite 5 palette", [](const KPPU& k) { return k.sprites.apSpritePalette[5] == &k.aCgramNoMath[128]; }, 1},
        {"sprite 5 maths palette",
         [](const KPPU& k) { return k.sprites.apSpritePaletteMath[5] == &k.aCgramNoMath[128]; }, 1},
        {"main sprite renderer index", [](const KPPU& k) { return k.mainScreen.aRendererIndex[4]; }, 8},
        {"main sprite renderer id", [](const KPPU& k) { return k.mainScreen.aRendererId[4]; }, 3},
        {"BG1 depths", [](const KPPU& k) { return k.layers[0].nDepthLow << 8 | k.layers[0].nDepthHigh; }, 0x161E},
        {"BG4 depths", [](const KPPU& k) { return k.layers[3].nDepthLow << 8 | k.layers[3].nDepthHigh; }, 0x020A},
        {"last sub window edge byte", [](const KPPU& k) { return k.subScreen.aLayerWindow[4][7]; }, 255},
        {"last main colour window edge byte", [](const KPPU& k) { return k.mainScreen.aColourWindow[7]; }, 255},
        {"BG mode", [](const KPPU& k) { return k.nBgMode; }, 0},
        {"nMosaicSize", [](const KPPU& k) { return k.nMosaicSize; }, 1},
        {"BG1 tilemap quadrant 0 at VRAM 0",
         [](const KPPU& k) { return address(k.layers[0].apMapQuadrant[0]) - address(k.pVram); }, 0},
        {"BG2 character base pointer",
         [](const KPPU& k) { return address(k.layers[1].pTiles2) - address(k.pTiles2bpp); }, 0},
    };
    // EXPECT rather than ASSERT, so every mismatching check is reported in one run.
    for (const Check& check : checks)
        EXPECT_EQ(check.actual(k), check.expected) << check.what;
    // All four buffers must have pixels aligned to 32 bytes, with less than 32 bytes of padding
    // inside their area, and must start incomplete.
    for (int i = 0; i < 4; ++i) {
        const KPPU::FrameBuffer& frame = k.aFrames[i];
        EXPECT_EQ(address(frame.pPixels) % 32, 0u) << "buffer " << i;
        EXPECT_LT(address(frame.pPixels) - address(frame.aPixelArea), 32u) << "buffer " << i;
        EXPECT_EQ(frame.bComplete, 0) << "buffer " << i;
    }
    // ASSERT stops at the first wrong entry, so a broken ramp yields one failure instead of 256.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(k.aCgram[i], rampColour(i)) << "entry " << i;
}

// Powering on with this title number gives zero CGRAM up to and including entry 256. The no-maths
// copy then holds only bit 15, and so does the backdrop.
TEST(PowerOn, TitleWithoutRampStartsBlack) {
    nTitleNumber = 4366;
    auto owner = makePoweredOn();
    // Reset before any ASSERT can return early, so later tests power on with title 0.
    nTitleNumber = 0;
    for (int i = 0; i < 257; ++i) {
        ASSERT_EQ(owner->ppu.aCgram[i], 0) << "entry " << i;
        ASSERT_EQ(owner->ppu.aCgramNoMath[i], 0x8000) << "entry " << i;
    }
    EXPECT_EQ(owner->ppu.nBackdrop, 0x8000);
}

// Step 8 runs the real decoders: mode 0 after a mode-1 write with BG3 priority, sizes 8x8/16x16.
TEST(PowerOn, ModeZeroValuesFromTheDecoders) {
    // Every BG layer should show the state left by the mode-0 decoders: renderer index 0, region
    // mask 0x22, a full horizontal mask and its own palette block.
    auto owner = makePoweredOn();
    const KPPU& k = owner->ppu;
    for (int layer = 0; layer < 4; ++layer) {
        EXPECT_EQ(k.mainScreen.aRendererIndex[layer], 0) << layer;
        EXPECT_EQ(k.aRegionMask[layer], 0x22u) << layer;
        // Each mode-0 layer gets 32 no-maths entries, so BG3 (layer 2) starts at aCgramNoMath[64].
        EXPECT_EQ(k.subScreen.apPalette[layer], &k.aCgramNoMath[32 * layer]) << layer;
        EXPECT_EQ(k.layers[layer].nHMask, 0x1FF) << layer;
    }
    EXPECT_EQ(k.layers[2].nDepthHigh, 0x2E); // left by the mode-1 write of 9
    EXPECT_EQ(k.mainScreen.aRendererIndex[4], 8);
    EXPECT_EQ(k.mainScreen.nLayerCount, 0);
    EXPECT_EQ(k.nBgModeReg, 0);
    EXPECT_EQ(k.nMosaicSize, 1);
    EXPECT_EQ(k.sprites.aObjSize[1], 16);
    EXPECT_EQ(k.sprites.nObjSelSize, 0);
    EXPECT_EQ(k.pRenderLines, &KPPU::renderLines4);
    EXPECT_EQ(k.nRenderLinesId, 4);
    EXPECT_EQ(k.bMathCopies, 0);
    // No window enabled: every record is the whole line.
    for (int layer = 0; layer < 5; ++layer) {
        // In a window record, byte 1 is the span count and bytes 2 and 3 are the first and last
        // column of the first span. One span from 0 to 255 covers the line, which is the layout
        // that insideSpans reads.
        EXPECT_EQ(k.mainScreen.aLayerWindow[layer][1], 1) << layer;
        EXPECT_EQ(k.mainScreen.aLayerWindow[layer][2], 0) << layer;
        EXPECT_EQ(k.mainScreen.aLayerWindow[layer][3], 255) << layer;
    }
}

// Asking for 239 lines at power-on must be kept as is, rather than clamped to the 224 default.
TEST(PowerOn, FiftyHertzCartridgeShowsMoreLines) {
    EXPECT_EQ(makePoweredOn(239)->ppu.nVisibleLines, 239);
}

} // namespace
} // namespace KMRD::test
