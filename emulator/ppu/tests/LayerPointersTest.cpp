// The layer pointer refresh that precedes every state write: BG1-BG4's tile-cache pointers come back
// from the character bases and bit depths, the sprite layer is left alone.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

TEST(LayerPointers, RefreshRebuildsStalePointersFromTheCharacterBases) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    KPPU::setBGMode(k, 1);            // BG1, BG2 4 bpp; BG3 2 bpp
    KPPU::setCharBase12(k, 0x53);     // BG1 base 3, BG2 base 5
    KPPU::setCharBase34(k, 0x07);     // BG3 base 7, BG4 base 0
    KPPU::LayerState expected[5];
    std::memcpy(expected, k.layers, sizeof expected);

    // Stale pointers, as a record patched field by field would hold them.
    for (int layer = 0; layer < 4; ++layer) {
        KPPU::LayerState& l = k.layers[layer];
        l.pTiles2 = l.pTiles4 = l.pTiles8 = l.pTiles = k.pTiles8bpp;
        l.pNonZero2 = l.pNonZero4 = l.pNonZero8 = nullptr;
    }
    const uint8_t* spriteTiles = k.layers[4].pTiles8 = k.pTiles2bpp + 0x400;
    KPPU::refreshLayerPointers(k);

    EXPECT_EQ(k.layers[0].pTiles8, k.pTiles8bpp + 3 * 0x2000);
    EXPECT_EQ(k.layers[0].pTiles, k.pTiles4bpp + 3 * 0x2000);
    EXPECT_EQ(k.layers[1].pTiles2, k.pTiles2bpp + 5 * 0x2000);
    EXPECT_EQ(k.layers[2].pTiles, k.pTiles2bpp + 7 * 0x2000);
    EXPECT_EQ(k.layers[2].pNonZero8, k.aNonZero8bpp + 7 * 128);
    for (int layer = 0; layer < 4; ++layer)
        EXPECT_EQ(std::memcmp(&k.layers[layer], &expected[layer], sizeof expected[layer]), 0) << "layer " << layer;
    EXPECT_EQ(k.layers[4].pTiles8, spriteTiles);
}

// A record whose storage was never placed has no caches to point into: nothing changes.
TEST(LayerPointers, RefreshOfAnUnplacedRecordChangesNothing) {
    auto k = std::make_unique<KPPU>();
    std::memset(k.get(), 0, sizeof(KPPU));
    k->layers[0].nCharBase = 3;
    KPPU::refreshLayerPointers(*k);
    EXPECT_EQ(k->layers[0].pTiles8, nullptr);
    EXPECT_EQ(k->layers[0].pTiles, nullptr);
}

} // namespace
} // namespace KMRD::test
