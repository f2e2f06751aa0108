/*
 * Tests how KPPU::afterStateLoad repairs a KPPU after a state load from either source, QuickSave
 * or StateSaver. The load rebuilds the tile caches from VRAM, clears the fixed-colour smoothing
 * data, picks the current frame buffer and the line cursors, and pulls scrambled pointers and
 * indices back into the record. It also derives scroll masks and scrolls. Each test builds a fresh
 * powered-on owner, writes fields straight into the PPU, calls the load, and then checks fields or
 * renders with renderPending and flushLines. Tests that change a global put it back before they
 * end.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/FixedColourSmoothing.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"
#include "emulator/ppu/tests/ReferenceRenderer.h"

namespace KMRD::test {
namespace {

// True when the byte range [p, p + bytes) lies inside the KPPU object itself. Addresses are
// compared as integers, so scrambled pointers are never dereferenced. A range that ends exactly at
// the end of the record still counts as inside.
bool inside(const KPPU& k, const void* p, size_t bytes = 1) {
    const auto start = reinterpret_cast<uintptr_t>(&k);
    const auto q = reinterpret_cast<uintptr_t>(p);
    return q >= start && q + bytes <= start + sizeof(KPPU);
}

// Fills VRAM with seeded random data and then corrupts one byte in each tile cache. A quick-save
// load must rebuild all 0x10000 bytes of the 2, 4 and 8 bpp caches so they match slowCache, and
// leave every dirty start at 0xFFFF.
TEST(StateLoad, FullFlushRestoresACorruptedCacheByte) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    std::mt19937 random(11);
    k.nVramAddr = 0x6000;
    for (int i = 0; i < 4096; ++i) KPPU::writeVramDataLow(k, static_cast<uint8_t>(random()));
    // XOR with a nonzero constant always changes the byte, so each cache is wrong until the load
    // rebuilds it.
    k.pTiles2bpp[0x6002] ^= 0x5A;
    k.pTiles4bpp[0x6004] ^= 0x5A;
    k.pTiles8bpp[0x6008] ^= 0x5A;
    KPPU::afterStateLoad(k, KPPU::StateSource::QuickSave);
    EXPECT_EQ(std::memcmp(k.pTiles2bpp, slowCache(k.pVram, 2).data(), 0x10000), 0);
    EXPECT_EQ(std::memcmp(k.pTiles4bpp, slowCache(k.pVram, 4).data(), 0x10000), 0);
    EXPECT_EQ(std::memcmp(k.pTiles8bpp, slowCache(k.pVram, 8).data(), 0x10000), 0);
    // Three depths times eight regions gives 24 dirty starts, and every one must read 0xFFFF after
    // the full flush.
    for (int depth = 0; depth < 3; ++depth)
        for (int region = 0; region < 8; ++region)
            ASSERT_EQ(k.aDirtyStart[depth][region], 0xFFFF) << depth << "/" << region;
}

// With bLinePostProcess nonzero, the load zeroes the history and the components. With zero, it
// leaves the 0x5A fill and the 30/20/10 components as they were.
TEST(StateLoad, LineHistoryAndFixedComponentsClearedForTheSmoothingTitles) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    const uint32_t saved = bLinePostProcess;
    for (uint32_t post : {0u, 1u}) {
        bLinePostProcess = post;
        std::memset(KPPU::s_fixedColourHistory, 0x5A, sizeof KPPU::s_fixedColourHistory);
        // Only red (30) and blue (10) are checked afterwards.
        ppu::g_fixedColourComponents = {30, 20, 10};
        KPPU::afterStateLoad(k, KPPU::StateSource::QuickSave);
        const uint8_t expected = post ? 0 : 0x5A;
        for (uint8_t b : KPPU::s_fixedColourHistory) ASSERT_EQ(b, expected) << post;
        EXPECT_EQ(ppu::g_fixedColourComponents.red, post ? 0 : 30);
        EXPECT_EQ(ppu::g_fixedColourComponents.blue, post ? 0 : 10);
    }
    // These are globals shared with other tests, so they are reset to their saved or zero values.
    bLinePostProcess = saved;
    std::memset(KPPU::s_fixedColourHistory, 0, sizeof KPPU::s_fixedColourHistory);
    ppu::g_fixedColourComponents = {};
}

TEST(StateLoad, QuickSaveCursorPicksTheNearestBuffer) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    k.nRenderedLine = 12;
    k.nTargetLine = 12;
    k.nLastRunLine = 5;
    k.pNextLine256 = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(k.aFrames[2].pPixels) + 100);
    KPPU::afterStateLoad(k, KPPU::StateSource::QuickSave);
    EXPECT_EQ(k.pCurFrame, &k.aFrames[2]);
    EXPECT_EQ(k.pNextLine256, k.aFrames[2].pPixels);
    EXPECT_EQ(k.mainScreen.pOut, k.aFrames[2].pPixels + 12 * 256);
    EXPECT_EQ(k.aFrames[0].bComplete, 1);
    EXPECT_EQ(k.aFrames[1].bComplete, 1);
    EXPECT_EQ(k.aFrames[2].bComplete, 0);
    EXPECT_EQ(k.aFrames[3].bComplete, 1);
    EXPECT_EQ(k.aFrames[2].nRunCount, 1);
    EXPECT_EQ(k.aFrames[2].aRuns[1].nFirstLine, 12);
}

// With no cursor to match, buffer 0 is chosen and marked incomplete.
TEST(StateLoad, QuickSaveWithoutCursorFallsBackToBufferZero) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    k.pNextLine256 = nullptr;
    KPPU::afterStateLoad(k, KPPU::StateSource::QuickSave);
    EXPECT_EQ(k.pCurFrame, &k.aFrames[0]);
    EXPECT_EQ(k.aFrames[0].bComplete, 0);
}

// Bytes of a state from a file: every pointer and index scrambled. Nothing derived may point
// outside the record (or the shared line storage) afterwards.
TEST(StateLoad, ScrambledStateGivesNoPointerOutsideTheRecord) {
    // Each source gets its own seed and a fresh owner, so scrambling in one pass cannot affect the
    // other.
    for (auto source : {KPPU::StateSource::QuickSave, KPPU::StateSource::StateSaver}) {
        auto owner = makePoweredOn();
        KPPU& k = owner->ppu;
        std::mt19937_64 random(source == KPPU::StateSource::QuickSave ? 1 : 2);
        // Raw 64-bit values used as pointers; the test only compares them through inside and never
        // reads through them.
        const auto junk = [&] { return reinterpret_cast<void*>(random()); };
        k.pVram = k.pTiles2bpp = k.pTiles4bpp = k.pTiles8bpp = static_cast<uint8_t*>(junk());
        for (auto& frame : k.aFrames) {
            frame.pPixels = static_cast<uint16_t*>(junk());
            // This run count, and the values set below it, are ones the checks after the load
            // reject.
            frame.nRunCount = 250;
        }
        k.pCurFrame = static_cast<KPPU::FrameBuffer*>(junk());
        k.pNextLine256 = k.pNextLine512 = k.mainScreen.pOut = static_cast<uint16_t*>(junk());
        k.nRenderState = 9;
        k.nRenderedLine = 5000;
        k.nTargetLine = -7;
        k.nVisibleLines = 900;
        for (auto& layer : k.layers) {
            layer.pTiles8 = static_cast<const uint8_t*>(junk());
            layer.nCharBase = 200;
            layer.nBitDepthCode = 77;
            layer.apMapQuadrant[2] = static_cast<const uint16_t*>(junk());
        }
        for (auto& sprite : k.sprites.aSprite) sprite.pTiles = static_cast<const uint8_t*>(junk());
        k.sprites.aLineSprites[3][0] = 250;
        k.sprites.aLineSpriteCount[3] = 200;
        k.subScreen.aLayerWindow[0][1] = 90;

        KPPU::afterStateLoad(k, source);

        // The span checked from pVram is four VRAM sizes long, and it must start on a 64-byte
        // boundary.
        EXPECT_TRUE(inside(k, k.pVram, 4 * KPPU::kVramSize));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(k.pVram) % 64, 0u);
        // current stays -1 unless pCurFrame equals the address of one of the four buffers.
        int current = -1;
        for (int i = 0; i < 4; ++i)
            if (k.pCurFrame == &k.aFrames[i]) current = i;
        ASSERT_GE(current, 0);
        const KPPU::FrameBuffer& frame = k.aFrames[current];
        for (const KPPU::FrameBuffer& f : k.aFrames) {
            EXPECT_TRUE(inside(k, f.pPixels, KPPU::kFrameLines * KPPU::kFrameLineBytes));
            EXPECT_LT(f.nRunCount, KPPU::kMaxLineRuns);
        }
        // A cursor counts as inside only if a whole 512-entry line starting at it fits in the
        // current frame.
        const auto inFrame = [&](const uint16_t* p) {
            return p >= frame.pPixels && p + 512 <= frame.pPixels + KPPU::kFrameLines * 512;
        };
        EXPECT_TRUE(inFrame(k.pNextLine256));
        EXPECT_TRUE(inFrame(k.pNextLine512));
        EXPECT_TRUE(inFrame(k.mainScreen.pOut));
        // Whatever was loaded, render state becomes 1 and visible lines become 239.
        EXPECT_EQ(k.nRenderState, 1);
        EXPECT_EQ(k.nVisibleLines, 239);
        EXPECT_LE(k.nRenderedLine, k.nVisibleLines);
        EXPECT_GE(k.nTargetLine, 0);
        for (const auto& layer : k.layers) {
            EXPECT_LT(layer.nCharBase, 8);
            // pTiles and the palette pointers below were never scrambled, but they are still
            // checked.
            EXPECT_TRUE(inside(k, layer.pTiles, 0x2000));
            EXPECT_TRUE(inside(k, layer.pTiles8, 0x2000));
            for (const uint16_t* q : layer.apMapQuadrant) EXPECT_TRUE(inside(k, q, 2));
        }
        for (const auto& sprite : k.sprites.aSprite) EXPECT_TRUE(inside(k, sprite.pTiles, 0x2000));
        EXPECT_LT(k.sprites.aLineSprites[3][0], 128);
        EXPECT_LE(k.sprites.aLineSpriteCount[3], 32);
        EXPECT_LE(k.subScreen.aLayerWindow[0][1], 3);
        for (const uint16_t* palette : k.mainScreen.apPalette) EXPECT_TRUE(inside(k, palette, 2));
    }
}

TEST(StateLoad, MidFrameStateSaverTitleMovesToAFreshBuffer) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    k.pCurFrame = &k.aFrames[1];
    k.aFrames[1].bComplete = 1;
    k.nTargetLine = 40;
    k.nRenderedLine = 20;
    k.pNextLine256 = k.aFrames[1].pPixels;
    k.mainScreen.pOut = k.aFrames[1].pPixels + 20 * 256;
    // The title number is global, so it is cleared straight after the load.
    nTitleNumber = 4667;
    KPPU::afterStateLoad(k, KPPU::StateSource::StateSaver);
    nTitleNumber = 0;
    EXPECT_EQ(k.pCurFrame, &k.aFrames[2]);
    EXPECT_EQ(k.aFrames[2].bComplete, 0);
    EXPECT_EQ(k.pNextLine256, k.aFrames[2].pPixels);
    EXPECT_EQ(k.mainScreen.pOut, k.aFrames[2].pPixels + 20 * 256);
    EXPECT_EQ(k.aFrames[2].nRunCount, 0);
}

// Worked rows. Row 3 has three wide lines drawn from 239 down to the cursor at 236, leaving 9 - 3
// = 6 narrow lines, so pOut lands at 6*256. Row 4 has 7 narrow lines, leaving 2 wide ones, so pOut
// lands at (239-2)*512. Row 5 has a narrow cursor at 20, past the 9 drawn lines; it counts as
// none, so all 9 lines are wide.
TEST(StateLoad, StateSaverKeepsValidCursorsForOtherTitles) {
    // The main line pointer stands where the loaded counters put it: kept when it agrees, derived
    // from the counters and the cursor of the other width when it does not.
    struct Row {
        const char* name;
        uint8_t state;
        int rendered;
        int next256Line, next512Line, outEntries; // 256-entry lines, 512-entry lines, entries
        int expectedOutEntries;
    };
    const Row rows[] = {
        {"256-pixel pointer that agrees", 1, 9, 7, 239, 9 * 256, 9 * 256},
        {"256-pixel pointer two lines off", 1, 9, 7, 239, 11 * 256, 9 * 256},
        {"256-pixel lines after 3 wide ones", 1, 9, 7, 236, 0, 6 * 256},
        {"512-pixel lines after 7 narrow ones", 2, 9, 7, 239, 0, (239 - 2) * 512},
        {"narrow cursor past the drawn lines counts none", 2, 9, 20, 239, 0, (239 - 9) * 512},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto owner = makePoweredOn();
        KPPU& k = owner->ppu;
        uint16_t* pixels = k.aFrames[3].pPixels;
        k.pCurFrame = &k.aFrames[3];
        k.nRenderState = row.state;
        k.nLineStep = row.state == 1 ? 256 : -512;
        k.nRenderedLine = k.nTargetLine = static_cast<int16_t>(row.rendered);
        k.pNextLine256 = pixels + 256 * row.next256Line;
        k.pNextLine512 = pixels + 512 * row.next512Line;
        k.mainScreen.pOut = pixels + row.outEntries;
        KPPU::afterStateLoad(k, KPPU::StateSource::StateSaver);
        EXPECT_EQ(k.pCurFrame, &k.aFrames[3]);
        // Both width cursors must come through unchanged; only pOut is re-derived.
        EXPECT_EQ(k.pNextLine256, pixels + 256 * row.next256Line);
        EXPECT_EQ(k.pNextLine512, pixels + 512 * row.next512Line);
        EXPECT_EQ(k.mainScreen.pOut - pixels, row.expectedOutEntries);
    }
}

// The stream holds no main line pointer: the load pairs the pointer of the run before it with the
// loaded render state. Where the two disagree, the pending lines still render inside the current
// buffer and its neighbours keep every byte, their pointers and complete flags included.
TEST(StateLoad, StateSaverLoadRendersThePendingLinesInsideTheBuffer) {
    // Each row pairs a pointer left by the previous run with a loaded state of the other line
    // width. The expected pOut is traced after the frame's 224 lines: wide lines fall from 239 to
    // 239 - 224, and narrow lines rise to 224*256.
    struct Row {
        const char* name;
        int liveOutEntries; // the run's pointer, entries from buffer 2's pixel start
        uint8_t mode;        // BG mode of the loaded state
        KPPU::RenderLinesFn renderer;
        int target;
        int expectedOutEntries; // after the frame's 224 lines
    };
    const Row rows[] = {
        {"256-pixel pointer 100 lines down, loaded 512-pixel lines 0-200", 100 * 256, 5, KPPU::renderLines2, 200,
         (239 - 224) * 512},
        {"interlaced pointer at line 479, loaded 256-pixel lines 0-224", 479 * 512, 1, KPPU::renderLines1, 224,
         224 * 256},
    };
    for (const Row& row : rows)
        for (uint8_t forcedBlank : {0, 1}) {
            SCOPED_TRACE(std::string(row.name) + (forcedBlank ? ", forced blank" : ""));
            auto owner = makePoweredOn();
            KPPU& k = owner->ppu;
            writeRegister(k, 0x00, 0x0F);
            writeRegister(k, 0x05, row.mode);
            writeRegister(k, 0x2C, 0x01);
            // Buffers 1 and 3 get a 0x5A fill and a complete flag. Their whole bytes are
            // snapshotted and must be identical after rendering, so no line may spill into a
            // neighbour.
            for (int i : {1, 3}) {
                std::memset(k.aFrames[i].aPixelArea, 0x5A, sizeof k.aFrames[i].aPixelArea);
                k.aFrames[i].bComplete = 1;
            }
            KPPU::FrameBuffer& frame = k.aFrames[2];
            uint16_t* const pixels = frame.pPixels;
            // The run before the load.
            k.pCurFrame = &frame;
            k.mainScreen.pOut = pixels + row.liveOutEntries;
            // The loaded state.
            k.bInterlace = 0;
            k.bForcedBlank = forcedBlank;
            k.nRenderedLine = 0;
            k.nTargetLine = static_cast<int16_t>(row.target);
            k.nLastRunLine = 0;
            k.pNextLine256 = pixels;
            k.pNextLine512 = pixels + 239 * 512;
            k.pRenderLines = row.renderer;
            const auto bytesOf = [](const KPPU::FrameBuffer& f) {
                const auto* p = reinterpret_cast<const uint8_t*>(&f);
                return std::vector<uint8_t>(p, p + sizeof f);
            };
            const std::vector<uint8_t> before1 = bytesOf(k.aFrames[1]), before3 = bytesOf(k.aFrames[3]);

            KPPU::afterStateLoad(k, KPPU::StateSource::StateSaver);
            // The load must keep the loaded renderer, not pick one from the mode.
            ASSERT_EQ(k.pRenderLines, row.renderer);
            // Rendering the pending lines and then flushing finishes the frame, so buffer 2 must
            // end up complete.
            KPPU::renderPending(k);
            KPPU::flushLines(k);

            EXPECT_TRUE(bytesOf(k.aFrames[1]) == before1) << "buffer 1 changed";
            EXPECT_TRUE(bytesOf(k.aFrames[3]) == before3) << "buffer 3 changed";
            EXPECT_EQ(frame.pPixels, pixels);
            EXPECT_EQ(frame.bComplete, 1);
            EXPECT_EQ(k.mainScreen.pOut - pixels, row.expectedOutEntries);
            if (forcedBlank) {
                // In mode 5 the first line drawn is the wide line at 239; otherwise it is the
                // narrow line at the buffer start.
                const uint16_t* firstLine = row.mode == 5 ? pixels + 239 * 512 : pixels;
                EXPECT_EQ(firstLine[0], 0x8000);
            }
        }
}

// Scrolls and masks from a state file (both formats): the masks follow the layer's kind, the
// scrolls the offsets, as a register write derives them; a frame of renderer 4 over the layer then
// reads only inside the column table and the tile map.
TEST(StateLoad, LoadedScrollsAndMasksFollowTheLayerKind) {
    struct Row {
        const char* name;
        uint8_t mode; // $2105
        uint16_t offset, mask; // loaded BG1 offsets (both) and masks (both); the scrolls 0x300
        uint16_t expectedMask;
        int16_t expectedScrollX, expectedScrollY;
    };
    // The vertical scroll is one more than the horizontal, and both are masked. For example, 0x3FF
    // with mask 0x1FF gives X 0x1FF and Y 0x400 & 0x1FF = 0. A 16x16 layer keeps a loaded mask of
    // 0x3FF, mode 7 gets 0x1FFF, and the other rows get 0x1FF.
    const Row rows[] = {
        {"8x8 tiles, mask 0xFFFF", 0x01, 0x300, 0xFFFF, 0x1FF, 0x100, 0x101},
        {"8x8 tiles, mask 0x3FF", 0x01, 0x3FF, 0x3FF, 0x1FF, 0x1FF, 0x000},
        {"16x16 tiles, mask 0xFFFF", 0x11, 0x300, 0xFFFF, 0x1FF, 0x100, 0x101},
        {"16x16 tiles keep mask 0x3FF", 0x11, 0x300, 0x3FF, 0x3FF, 0x300, 0x301},
        {"mode 7", 0x07, 0x300, 0xFFFF, 0x1FFF, 0x300, 0x301},
    };
    std::mt19937 random(161);
    for (const Row& row : rows)
        for (auto source : {KPPU::StateSource::QuickSave, KPPU::StateSource::StateSaver}) {
            SCOPED_TRACE(std::string(row.name) + (source == KPPU::StateSource::QuickSave ? ", quick save" : ", state saver"));
            auto owner = makePoweredOn();
            KPPU& k = owner->ppu;
            // Random memories give the renderer arbitrary map and tile data, so the flush at the
            // end exercises reads driven by the loaded values.
            randomMemories(k, random);
            writeRegister(k, 0x00, 0x0F);
            writeRegister(k, 0x05, row.mode);
            writeRegister(k, 0x07, 0x13); // BG1 map 64 x 64
            writeRegister(k, 0x2C, 0x01);
            KPPU::LayerState& bg1 = k.layers[0];
            bg1.nHofs = bg1.nVofs = row.offset;
            bg1.nScrollX = bg1.nScrollY = 0x300;
            bg1.nHMask = bg1.nVMask = row.mask;
            KPPU::afterStateLoad(k, source);
            EXPECT_EQ(bg1.nHMask, row.expectedMask);
            EXPECT_EQ(bg1.nVMask, row.expectedMask);
            EXPECT_EQ(bg1.nScrollX, row.expectedScrollX);
            EXPECT_EQ(bg1.nScrollY, row.expectedScrollY);
            // Mode 7 is not expected to use renderLines4, so the renderer check is skipped for it.
            if (row.mode != 0x07) {
                ASSERT_EQ(k.pRenderLines, KPPU::renderLines4);
            }
            KPPU::flushLines(k);
        }
}

} // namespace
} // namespace KMRD::test
