#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "emulator/ppu/FixedColourSmoothing.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

bool inside(const KPPU& k, const void* p, size_t bytes = 1) {
    const auto start = reinterpret_cast<uintptr_t>(&k);
    const auto q = reinterpret_cast<uintptr_t>(p);
    return q >= start && q + bytes <= start + sizeof(KPPU);
}

TEST(StateLoad, FullFlushRestoresACorruptedCacheByte) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    std::mt19937 random(11);
    k.nVramAddr = 0x6000;
    for (int i = 0; i < 4096; ++i) KPPU::writeVramDataLow(k, static_cast<uint8_t>(random()));
    k.pTiles2bpp[0x6002] ^= 0x5A;
    k.pTiles4bpp[0x6004] ^= 0x5A;
    k.pTiles8bpp[0x6008] ^= 0x5A;
    KPPU::afterStateLoad(k, KPPU::StateSource::QuickSave);
    EXPECT_EQ(std::memcmp(k.pTiles2bpp, slowCache(k.pVram, 2).data(), 0x10000), 0);
    EXPECT_EQ(std::memcmp(k.pTiles4bpp, slowCache(k.pVram, 4).data(), 0x10000), 0);
    EXPECT_EQ(std::memcmp(k.pTiles8bpp, slowCache(k.pVram, 8).data(), 0x10000), 0);
    for (int depth = 0; depth < 3; ++depth)
        for (int region = 0; region < 8; ++region)
            ASSERT_EQ(k.aDirtyStart[depth][region], 0xFFFF) << depth << "/" << region;
}

TEST(StateLoad, LineHistoryAndFixedComponentsClearedForTheSmoothingTitles) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    const uint32_t saved = bLinePostProcess;
    for (uint32_t post : {0u, 1u}) {
        bLinePostProcess = post;
        std::memset(KPPU::s_fixedColourHistory, 0x5A, sizeof KPPU::s_fixedColourHistory);
        ppu::g_fixedColourComponents = {30, 20, 10};
        KPPU::afterStateLoad(k, KPPU::StateSource::QuickSave);
        const uint8_t expected = post ? 0 : 0x5A;
        for (uint8_t b : KPPU::s_fixedColourHistory) ASSERT_EQ(b, expected) << post;
        EXPECT_EQ(ppu::g_fixedColourComponents.red, post ? 0 : 30);
        EXPECT_EQ(ppu::g_fixedColourComponents.blue, post ? 0 : 10);
    }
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
    for (auto source : {KPPU::StateSource::QuickSave, KPPU::StateSource::StateSaver}) {
        auto owner = makePoweredOn();
        KPPU& k = owner->ppu;
        std::mt19937_64 random(source == KPPU::StateSource::QuickSave ? 1 : 2);
        const auto junk = [&] { return reinterpret_cast<void*>(random()); };
        k.pVram = k.pTiles2bpp = k.pTiles4bpp = k.pTiles8bpp = static_cast<uint8_t*>(junk());
        for (auto& frame : k.aFrames) {
            frame.pPixels = static_cast<uint16_t*>(junk());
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

        EXPECT_TRUE(inside(k, k.pVram, 4 * KPPU::kVramSize));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(k.pVram) % 64, 0u);
        int current = -1;
        for (int i = 0; i < 4; ++i)
            if (k.pCurFrame == &k.aFrames[i]) current = i;
        ASSERT_GE(current, 0);
        const KPPU::FrameBuffer& frame = k.aFrames[current];
        for (const KPPU::FrameBuffer& f : k.aFrames) {
            EXPECT_TRUE(inside(k, f.pPixels, KPPU::kFrameLines * KPPU::kFrameLineBytes));
            EXPECT_LT(f.nRunCount, KPPU::kMaxLineRuns);
        }
        const auto inFrame = [&](const uint16_t* p) {
            return p >= frame.pPixels && p + 512 <= frame.pPixels + KPPU::kFrameLines * 512;
        };
        EXPECT_TRUE(inFrame(k.pNextLine256));
        EXPECT_TRUE(inFrame(k.pNextLine512));
        EXPECT_TRUE(inFrame(k.mainScreen.pOut));
        EXPECT_EQ(k.nRenderState, 1);
        EXPECT_EQ(k.nVisibleLines, 239);
        EXPECT_LE(k.nRenderedLine, k.nVisibleLines);
        EXPECT_GE(k.nTargetLine, 0);
        for (const auto& layer : k.layers) {
            EXPECT_LT(layer.nCharBase, 8);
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
    nTitleNumber = 4667;
    KPPU::afterStateLoad(k, KPPU::StateSource::StateSaver);
    nTitleNumber = 0;
    EXPECT_EQ(k.pCurFrame, &k.aFrames[2]);
    EXPECT_EQ(k.aFrames[2].bComplete, 0);
    EXPECT_EQ(k.pNextLine256, k.aFrames[2].pPixels);
    EXPECT_EQ(k.mainScreen.pOut, k.aFrames[2].pPixels + 20 * 256);
    EXPECT_EQ(k.aFrames[2].nRunCount, 0);
}

TEST(StateLoad, StateSaverKeepsValidCursorsForOtherTitles) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    k.pCurFrame = &k.aFrames[3];
    k.pNextLine256 = k.aFrames[3].pPixels + 256 * 7;
    k.mainScreen.pOut = k.aFrames[3].pPixels + 256 * 9;
    k.pNextLine512 = k.aFrames[3].pPixels + 239 * 512;
    KPPU::afterStateLoad(k, KPPU::StateSource::StateSaver);
    EXPECT_EQ(k.pCurFrame, &k.aFrames[3]);
    EXPECT_EQ(k.pNextLine256, k.aFrames[3].pPixels + 256 * 7);
    EXPECT_EQ(k.mainScreen.pOut, k.aFrames[3].pPixels + 256 * 9);
}

} // namespace
} // namespace KMRD::test
