/*
 * Tests of the KPPU register decoders, each run on a fresh unit from makePoweredOn so that no
 * state carries from one run to the next. A table of edge cases applies register writes and then
 * checks the decoded fields. A sweep over every mode, extended-BG and tile-size setting compares
 * renderer kinds, tile-cache masks, palettes, depths and line layout with tables. A table of
 * settings and title numbers is checked against the chosen line-range renderer. Finally, 30000
 * random register writes each run a structural validation of the whole decoded state.
 */
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

// One edge case. `run` applies the writes and may also check the state midway with EXPECT. `check`
// then reads the final state. `what` names the case in the failure trace.
struct DecodingCase {
    std::string what;
    std::function<void(KPPU&)> run;
    std::function<void(const KPPU&)> check;
};

TEST(RegisterDecoding, EdgeCases) {
    const std::vector<DecodingCase> cases = {
        {"$2105 = 9 then 0 keeps BG3's high depth at 0x2E",
         [](KPPU& k) {
             // 9 is mode 1 with bit 3 also set. The following mode-0 write should leave BG3's high
             // depth at the mode-0 value, unless the reset setting is on as in the next case.
             KPPU::setBGMode(k, 9);
             KPPU::setBGMode(k, 0);
         },
         [](const KPPU& k) { EXPECT_EQ(k.layers[2].nDepthHigh, 0x2E); }},
        {"... and resets it to 0x0E with the mode-0 BG3 reset",
         [](KPPU& k) {
             // Turns bModeZeroBg3Reset on only for this case's scope.
             SettingScope reset(bModeZeroBg3Reset, 1);
             KPPU::setBGMode(k, 9);
             KPPU::setBGMode(k, 0);
         },
         [](const KPPU& k) { EXPECT_EQ(k.layers[2].nDepthHigh, 0x0E); }},
        {"mode 1 with $212C = 0x13: [BG1, BG2] plus sprites",
         [](KPPU& k) {
             // 0x13 sets bits 0, 1 and 4, so BG1, BG2 and the sprite flag are on and two layers
             // are in the draw list.
             KPPU::setBGMode(k, 1);
             KPPU::setMainLayers(k, 0x13);
         },
         [](const KPPU& k) {
             const KPPU::ScreenState& m = k.mainScreen;
             ASSERT_EQ(m.nLayerCount, 2);
             EXPECT_EQ(m.aDrawList[0], 0);
             EXPECT_EQ(m.aDrawList[1], 1);
             EXPECT_TRUE(m.bSprites);
             // Index 0x42 is kind 2 plus the 0x40 bit, and 0x82 is kind 2 plus the 0x80 bit. The
             // kind-2 plain cell resolves to id 0x10 with 0x40 and to 0x0E without it, which gives
             // renderLine_10 for BG1 and id 0x0E for BG2. Sprite index 8 maps to id 0x03
             // (renderLine_03).
             EXPECT_EQ(m.aRendererIndex[0], 0x42);
             EXPECT_EQ(m.aRendererIndex[1], 0x82);
             EXPECT_EQ(m.aRendererIndex[4], 8);
             EXPECT_EQ(m.apRenderer[0], &KPPU::renderLine_10);
             EXPECT_EQ(m.aRendererId[1], 0x0E);
             EXPECT_EQ(m.apRenderer[4], &KPPU::renderLine_03);
         }},
        {"window 1 = [16, 31] masking BG1: [0, 15] and [32, 255]",
         [](KPPU& k) {
             // Edges 0 and 1 set window 1 to [16, 31]. Edges 2 and 3 set window 2 to [1, 0], which
             // covers nothing. Select 0x02 turns window 1 on for BG1, and main-window bit 0
             // applies it to BG1.
             KPPU::setWindowEdge(k, 0, 16);
             KPPU::setWindowEdge(k, 1, 31);
             KPPU::setWindowEdge(k, 2, 1);
             KPPU::setWindowEdge(k, 3, 0);
             KPPU::setWindowSelect(k, 0, 0x02);
             KPPU::setMainWindowLayers(k, 0x01);
         },
         [](const KPPU& k) {
             const uint8_t* r = k.mainScreen.aLayerWindow[0];
             // The segment list is laid out as r[1] = segment count, followed by inclusive [start,
             // end] pairs at r[2 + 2i] and r[3 + 2i]. Masking [16, 31] leaves the two pairs [0,
             // 15] and [32, 255].
             EXPECT_EQ(r[1], 2);
             EXPECT_EQ(r[2], 0);
             EXPECT_EQ(r[3], 15);
             EXPECT_EQ(r[4], 32);
             EXPECT_EQ(r[5], 255);
             EXPECT_EQ(k.mainScreen.aLayerWindow[1][1], 1); // BG2 not window-masked
         }},
        {"a window ending at 255 never becomes a full-line segment",
         [](KPPU& k) {
             KPPU::setWindowEdge(k, 0, 200);
             KPPU::setWindowEdge(k, 1, 255);
             KPPU::setWindowSelect(k, 0, 0x02);
             KPPU::setMainWindowLayers(k, 0x01);
         },
         [](const KPPU& k) {
             const uint8_t* r = k.mainScreen.aLayerWindow[0];
             // Masking [200, 255] leaves one segment, [0, 199], and adds no empty segment after
             // it.
             EXPECT_EQ(r[1], 1);
             EXPECT_EQ(r[2], 0);
             EXPECT_EQ(r[3], 199);
         }},
        {"$2131 = 0x81, no sub screen, fixed colour 0: no maths copies",
         [](KPPU& k) { KPPU::setColourMathLayers(k, 0x81); },
         [](const KPPU& k) {
             // With the conditions in the case name, no maths copies are made: BG1 keeps copy
             // offset 0 and the no-maths palette.
             EXPECT_EQ(k.bMathCopies, 0);
             EXPECT_EQ(k.layers[0].nPaletteCopyOffset, 0);
             EXPECT_EQ(k.mainScreen.apPalette[0], &k.aCgramNoMath[0]);
         }},
        {"$2131 = 0x41 (half) with fixed-colour maths: layers take the maths copy",
         [](KPPU& k) { KPPU::setColourMathLayers(k, 0x41); },
         [](const KPPU& k) {
             // Bit 0 puts only BG1 under maths, so BG1 alone is moved to the maths copy.
             EXPECT_EQ(k.bMathCopies, 1);
             EXPECT_EQ(k.mainScreen.apPalette[0], &k.aCgramMath[0]);
             EXPECT_EQ(k.mainScreen.apPalette[1], &k.aCgramNoMath[32]); // mode 0: BG2's own bank
         }},
        {"mode 3 with BG1 at base 0 needs all 8-bpp regions; mode 1 drops them",
         [](KPPU& k) {
             // Only BG1 is on the main screen, so the need mask comes from BG1's regions alone.
             KPPU::setMainLayers(k, 0x01);
             KPPU::setBGMode(k, 3);
             // This check runs inside `run`, before the mode-1 write. In mode 3, BG1 takes every
             // 8-bpp region bit (0x88888888).
             EXPECT_EQ(k.nTileCacheNeed & 0x88888888u, 0x88888888u);
             KPPU::setBGMode(k, 1);
         },
         [](const KPPU& k) {
             EXPECT_EQ(k.nTileCacheNeed & 0x88888888u, 0u);
             // After the switch to mode 1, the need is BG1's mode-1 mask from kMasks, 0x4444, and
             // no 8-bpp bit remains.
             EXPECT_EQ(k.nTileCacheNeed, 0x4444u);
         }},
        {"a layer hidden by its window leaves the draw list and comes back",
         [](KPPU& k) {
             KPPU::setBGMode(k, 1);
             KPPU::setMainLayers(k, 0x03);
             // Window 1 set to [0, 255] hides BG1 across the whole line, so BG1 drops out of the
             // draw list and one layer remains.
             KPPU::setWindowEdge(k, 0, 0);
             KPPU::setWindowEdge(k, 1, 255);
             KPPU::setWindowSelect(k, 0, 0x02); // BG1 masked everywhere
             KPPU::setMainWindowLayers(k, 0x01);
             EXPECT_EQ(k.mainScreen.nLayerCount, 1);
             // Clearing the select returns BG1 to the draw list, and its first-drawn bit comes
             // back with it (index 0x42).
             KPPU::setWindowSelect(k, 0, 0x00);
         },
         [](const KPPU& k) {
             EXPECT_EQ(k.mainScreen.nLayerCount, 2);
             EXPECT_EQ(k.mainScreen.aRendererIndex[0], 0x42);
         }},
        {"BG1HOFS/VOFS: latch and sign",
         [](KPPU& k) {
             // Each offset takes two writes, low byte first and then high byte. The existing
             // comment below shows how the latch and the previous value combine.
             KPPU::writeBGHOFS(k, 0, 0x23);
             KPPU::writeBGHOFS(k, 0, 0x01);
             KPPU::writeBGVOFS(k, 0, 0xFF);
             KPPU::writeBGVOFS(k, 0, 0x01);
         },
         [](const KPPU& k) {
             // (0x01 << 8) | (latch 0x23 & 0xF8) | (previous 0x2300 >> 8 & 7)
             EXPECT_EQ(k.layers[0].nHofs, 0x0123);
             // nScrollX is expected to equal nHofs here. nScrollY is nVofs plus one, wrapped to 9
             // bits.
             EXPECT_EQ(k.layers[0].nScrollX, 0x0123);
             EXPECT_EQ(k.layers[0].nVofs, 0x01FF);
             EXPECT_EQ(k.layers[0].nScrollY, 0x0000); // (0x1FF + 1) & 0x1FF
         }},
        {"mode 7 matrix: product and centre sign",
         [](KPPU& k) {
             // Matrix A is written low then high, giving 0x1000. Matrix B's single write of 0xFE
             // is read as a signed high byte of -2. The product checked below is 0x1000 × -2 =
             // -8192.
             KPPU::writeMode7Matrix(k, 0, 0x00);
             KPPU::writeMode7Matrix(k, 0, 0x10); // A = 0x1000
             KPPU::writeMode7Matrix(k, 1, 0xFE); // B high byte -2
             // The centre is a 13-bit signed value. 0x1FF0 is 8176, and 8176 - 8192 = -16.
             KPPU::setMode7CentreX(k, 0xF0);
             KPPU::setMode7CentreX(k, 0x1F); // 0x1FF0: -16
         },
         [](const KPPU& k) {
             EXPECT_EQ(k.nMulResult, 0x1000 * -2);
             EXPECT_EQ(k.nM7CentreX, -16);
             EXPECT_EQ(k.bMode7Changed, 1);
         }},
    };
    // Every case gets a new powered-on owner, so writes from one case never reach the next.
    for (const DecodingCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto owner = makePoweredOn();
        c.run(owner->ppu);
        c.check(owner->ppu);
    }
}

// Kinds (index byte & 0x3F) per mode for size bits 0; -1 = unchanged from power-on (kind 0).
constexpr int kKinds[8][4] = {
    {0x00, 0x00, 0x00, 0x00}, {0x02, 0x02, 0x00, -1}, {0x22, 0x22, -1, -1}, {0x04, 0x02, -1, -1},
    {0x24, 0x20, -1, -1},     {0x03, 0x01, -1, -1},   {0x23, -1, -1, -1},   {0x06, -1, -1, -1},
};
// Mode 6 has no BG2, so its tiles need no cache region there (the layer is never drawn).
constexpr uint32_t kMasks[8][4] = {
    {0x22, 0x22, 0x22, 0x22}, {0x4444, 0x4444, 0x22, 0}, {0x4444, 0x4444, 0, 0}, {0x88888888, 0x4444, 0, 0},
    {0x88888888, 0x22, 0, 0}, {0x4444, 0x22, 0, 0},      {0x4444, 0, 0, 0},      {0, 0, 0, 0},
};

// For each mode, extended-BG setting and pair of tile-size bits, every layer's index kind, region
// mask, palette pointers and depths are compared with kKinds, kMasks and the literals below.
TEST(RegisterDecoding, ModeTable) {
    for (int mode = 0; mode < 8; ++mode)
        for (int extBg = 0; extBg < 2; ++extBg)
            for (int sizes : {0x00, 0xF0}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " extbg " + std::to_string(extBg) + " sizes " +
                             std::to_string(sizes));
                auto owner = makePoweredOn();
                KPPU& k = owner->ppu;
                // 0x40 through setScreenInit is the extended-BG bit. It matters only for mode 7's
                // BG2.
                if (extBg) KPPU::setScreenInit(k, 0x40);
                // 0xF0 sets all four tile-size bits in the high nibble.
                KPPU::setBGMode(k, mode | sizes);
                for (int layer = 0; layer < 4; ++layer) {
                    int kind = kKinds[mode][layer];
                    // Mode 7 with extended BG turns BG2 on with kind 7, in place of kKinds'
                    // "unchanged".
                    if (mode == 7 && layer == 1 && extBg) kind = 7;
                    const bool changed = kind >= 0;
                    if (!changed) kind = 0;
                    // Size bits add 1 to each changed kind, except in mode 7. For example, mode 1
                    // BG1 with sizes 0xF0 expects 0x02 | 1 = 0x03. Unchanged layers stay at kind
                    // 0.
                    const int expected = kind | (sizes && changed && mode != 7 ? 1 : 0);
                    EXPECT_EQ(k.mainScreen.aRendererIndex[layer] & 0x3F, expected) << "layer " << layer;
                    EXPECT_EQ(k.subScreen.aRendererIndex[layer] & 0x3F, expected) << "layer " << layer;
                    EXPECT_EQ(k.aRegionMask[layer], kMasks[mode][layer]) << "layer " << layer;
                    // Mode 0 gives each layer its own 32-entry bank. Every other mode points all
                    // four layers at entry 0.
                    const uint16_t* palette = mode == 0 ? &k.aCgramNoMath[32 * layer] : &k.aCgramNoMath[0];
                    EXPECT_EQ(k.subScreen.apPalette[layer], palette) << "layer " << layer;
                    EXPECT_EQ(k.mainScreen.apPalette[layer], palette) << "layer " << layer;
                }
                // The sprite slot takes kind 9 in modes 5 and 6 and kind 8 otherwise. Kind 8 maps
                // to id 0x03 and kind 9 to id 0x04, the renderer that doubles each pixel into a
                // 512-entry line.
                EXPECT_EQ(k.mainScreen.aRendererIndex[4] & 0x3F, mode == 5 || mode == 6 ? 9 : 8);
                EXPECT_EQ(k.nRenderState, mode == 5 || mode == 6 ? 2 : 1);
                // Modes 5 and 6 also switch to render state 2 with a line step of -512. Every
                // other mode steps by 256.
                EXPECT_EQ(k.nLineStep, mode == 5 || mode == 6 ? -512 : 256);
                const int bg1Low = mode <= 1 ? 0x16 : 0x0E;
                EXPECT_EQ(k.layers[0].nDepthLow, bg1Low);
                EXPECT_EQ(k.layers[0].nDepthHigh, 0x1E);
                if (mode == 7) {
                    EXPECT_EQ(k.layers[1].nDepthLow, extBg ? 2 : 0x12);
                    EXPECT_EQ(k.layers[1].nDepthHigh, extBg ? 0x12 : 0x1A);
                    // Mode 7 uses a 13-bit horizontal mask. The other modes mask to 0x3FF with the
                    // size bits set and to 0x1FF without them.
                    EXPECT_EQ(k.layers[0].nHMask, 0x1FFF);
                } else {
                    EXPECT_EQ(k.layers[1].nDepthLow, mode <= 1 ? 0x12 : 0x02);
                    EXPECT_EQ(k.layers[1].nDepthHigh, mode <= 1 ? 0x1A : 0x12);
                    EXPECT_EQ(k.layers[0].nHMask, sizes ? 0x3FF : 0x1FF);
                }
                // BG3's high depth is 0x0E only in mode 1. Bit 3 is never set in this sweep, so
                // every other mode shows 0x2E.
                EXPECT_EQ(k.layers[2].nDepthHigh, mode == 1 ? 0x0E : 0x2E);
                EXPECT_EQ(k.layers[3].nDepthLow, 0x02);
            }
}

// Each row sets settings, the title number and the decoded fields directly, then calls
// selectLineRenderer. The row's expected number n (1-5) must match both nRenderLinesId and the
// function pointer renderLinesn.
TEST(RegisterDecoding, LineRendererChoice) {
    struct Row {
        int mode;
        uint32_t pseudoTitle, pseudoOn, generalA, generalB, linePost;
        int mosaicSize;
        uint8_t subNeeded;
        int32_t title;
        int expected;
    };
    // Mode 1 with defaults gives 4, and with bSubScreenNeeded 3 it gives 5. Modes 2, 4 and 7 give
    // 1. Mode 3 gives 4 except under titles 4332 and 4333. Title 4382 gives 1 in mode 1 but 4 in
    // mode 3. Mosaic size 2 or 16, any general-renderer setting, or line post-processing with a
    // sub screen gives 1.
    const Row rows[] = {
        {1, 0, 0, 0, 0, 0, 1, 0, 0, 4},    {1, 0, 0, 0, 0, 0, 1, 3, 0, 5},    {2, 0, 0, 0, 0, 0, 1, 0, 0, 1},
        {4, 0, 0, 0, 0, 0, 1, 0, 0, 1},    {7, 0, 0, 0, 0, 0, 1, 0, 0, 1},    {3, 0, 0, 0, 0, 0, 1, 0, 0, 4},
        {3, 0, 0, 0, 0, 0, 1, 0, 4332, 1}, {3, 0, 0, 0, 0, 0, 1, 0, 4333, 1}, {1, 0, 0, 0, 0, 0, 1, 0, 4382, 1},
        {3, 0, 0, 0, 0, 0, 1, 0, 4382, 4}, {5, 0, 0, 0, 0, 0, 1, 0, 0, 2},    {6, 1, 1, 0, 0, 0, 1, 0, 0, 3},
        {5, 1, 0, 0, 0, 0, 1, 0, 0, 2},    {1, 1, 0, 0, 0, 0, 1, 0, 0, 1},    {1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
        {1, 0, 0, 0, 1, 0, 1, 0, 0, 1},    {1, 0, 0, 0, 0, 1, 1, 1, 0, 1},    {0, 0, 0, 0, 0, 0, 2, 0, 0, 1},
        {0, 0, 0, 0, 0, 0, 16, 1, 0, 1},
    };
    // The title number is a global, so it is restored after the loop. The settings are restored by
    // their scopes on each pass.
    const int32_t savedTitle = nTitleNumber;
    for (const Row& row : rows) {
        SettingScope a(bPseudoHiresTitle, row.pseudoTitle), b(bGeneralRendererA, row.generalA),
            c(bGeneralRendererB, row.generalB), d(bLinePostProcess, row.linePost);
        nTitleNumber = row.title;
        auto owner = makePoweredOn();
        KPPU& k = owner->ppu;
        k.nBgMode = uint8_t(row.mode);
        // Sets the render state the same way setBGMode does in ModeTable, because the mode is
        // written straight into the field.
        k.nRenderState = row.mode == 5 || row.mode == 6 ? 2 : 1;
        k.bPseudoHires = uint8_t(row.pseudoOn);
        k.nMosaicSize = uint8_t(row.mosaicSize);
        k.bSubScreenNeeded = row.subNeeded;
        KPPU::selectLineRenderer(k);
        EXPECT_EQ(k.nRenderLinesId, row.expected) << "mode " << row.mode << " title " << row.title;
        // Key 0x200 in the line-range family must always answer renderLines5.
        EXPECT_EQ(KPPU::rendererByKey(0x200, KPPU::RendererFamily::LineRange).linesFunction, &KPPU::renderLines5);
        const KPPU::RenderLinesFn expected[] = {nullptr, KPPU::renderLines1, KPPU::renderLines2, KPPU::renderLines3,
                                                KPPU::renderLines4, KPPU::renderLines5};
        EXPECT_EQ(k.pRenderLines, expected[row.expected]);
    }
    nTitleNumber = savedTitle;
}

// The range is half-open: [begin, begin + bytes).
bool inside(const void* p, const void* begin, size_t bytes) {
    const auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(begin);
    return a >= b && a < b + bytes;
}

// What every decoder must leave: slots of the right family, pointers inside their storage,
// at most three segments, index bytes that select a cell.
void validate(const KPPU& k) {
    // Builds the by-address copy before any rendererByFunction lookup, as the registry test
    // fixture also does.
    KPPU::buildRendererRegistryByAddress();
    for (const KPPU::ScreenState* screen : {&k.subScreen, &k.mainScreen}) {
        for (int slot = 0; slot < 5; ++slot) {
            // A null slot is allowed and is skipped.
            if (!screen->apRenderer[slot]) continue; // a sub-screen slot never filled
            // A miss answers the empty entry, whose layerFunction is renderLine_01. So the
            // equality holds only for a pointer that is actually registered in the layer family.
            const KPPU::RegistryEntry& e = KPPU::rendererByFunction(screen->apRenderer[slot]);
            ASSERT_EQ(e.layerFunction, screen->apRenderer[slot]) << slot;
        }
        for (int layer = 0; layer < 4; ++layer) {
            // Palette pointers must fall in one range that starts at aCgramMath and spans the
            // sizes of both arrays.
            ASSERT_TRUE(inside(screen->apPalette[layer], k.aCgramMath, sizeof k.aCgramMath + sizeof k.aCgramNoMath));
            // Background kinds (low 4 bits) stay within 0-7. The sprite slot checked below uses
            // only 8 or 9.
            const int kind = screen->aRendererIndex[layer] & 15;
            ASSERT_LE(kind, 7) << layer;
        }
        ASSERT_TRUE((screen->aRendererIndex[4] & 15) == 8 || (screen->aRendererIndex[4] & 15) == 9);
        // No layer window or colour window may hold more than three segments.
        for (int layer = 0; layer < 5; ++layer) ASSERT_LE(screen->aLayerWindow[layer][1], 3);
        ASSERT_LE(screen->aColourWindow[1], 3);
        ASSERT_LE(screen->nLayerCount, 4);
    }
    ASSERT_EQ(KPPU::rendererByFunction(k.pRenderLines).linesFunction, k.pRenderLines);
    for (int layer = 0; layer < 4; ++layer) {
        const KPPU::LayerState& l = k.layers[layer];
        // Map quadrants must point into the 64 KiB VRAM. Tile pointers must lie within three 64
        // KiB areas starting at pTiles2bpp.
        for (int q = 0; q < 4; ++q) ASSERT_TRUE(inside(l.apMapQuadrant[q], k.pVram, 0x10000));
        ASSERT_TRUE(inside(l.pTiles, k.pTiles2bpp, 3 * 0x10000));
    }
}

TEST(RegisterDecoding, RandomWritesKeepTheStateValid) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    // A fixed seed makes any failing step reproducible.
    std::mt19937 random(5);
    for (int step = 0; step < 30000; ++step) {
        const uint32_t r = random();
        // Bits 8-15 give the value, r % 22 picks the register, and bits 16 and up pick the layer,
        // window or matrix index.
        const uint32_t v = (r >> 8) & 0xFF;
        switch (r % 22) {
        case 0: KPPU::setBGMode(k, v); break;
        case 1: KPPU::setMosaic(k, v); break;
        case 2: KPPU::setScreenBase(k, int(r >> 16) & 3, v); break;
        case 3: KPPU::setCharBase12(k, v); break;
        case 4: KPPU::setCharBase34(k, v); break;
        case 5: KPPU::writeBGHOFS(k, int(r >> 16) & 3, v); break;
        case 6: KPPU::writeBGVOFS(k, int(r >> 16) & 3, v); break;
        case 7: KPPU::setMode7Select(k, v); break;
        case 8: KPPU::writeMode7Matrix(k, int(r >> 16) & 3, v); break;
        case 9: KPPU::setMode7CentreX(k, v); break;
        case 10: KPPU::setMode7CentreY(k, v); break;
        // The window select takes one of three registers, so the index is taken modulo 3.
        case 11: KPPU::setWindowSelect(k, int(r >> 16) % 3, v); break;
        case 12: KPPU::setWindowEdge(k, int(r >> 16) & 3, v); break;
        case 13: KPPU::setWindowLogic(k, int(r >> 16) & 1, v); break;
        case 14: KPPU::setMainLayers(k, v); break;
        case 15: KPPU::setSubLayers(k, v); break;
        case 16: KPPU::setMainWindowLayers(k, v); break;
        case 17: KPPU::setSubWindowLayers(k, v); break;
        case 18: KPPU::setColourMathSelect(k, v); break;
        case 19: KPPU::setColourMathLayers(k, v); break;
        case 20: KPPU::setScreenInit(k, v); break;
        default: KPPU::setObjectSelect(k, v); break;
        }
        validate(k);
        // An ASSERT failing inside validate only returns from validate, so the loop checks for a
        // fatal failure itself, reports the step that caused it, and stops.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "after step " << step << " (operation " << r % 22 << ", value " << v << ")";
            return;
        }
    }
}

} // namespace
} // namespace KMRD::test
