// Which tile cache regions the drawn layers read. Only needed regions are kept decoded during a
// frame; a region that becomes needed is brought up to date at once.
#include "emulator/ppu/KPPU.h"

namespace KMRD {

namespace {

uint32_t screenNeed(const KPPU& k, const KPPU::ScreenState& screen) {
    uint32_t need = 0;
    for (int i = 0; i < screen.nLayerCount && i < 4; ++i) need |= k.aRegionMask[screen.aDrawList[i] & 3];
    if (screen.bSprites) need |= k.aRegionMask[4];
    return need;
}

} // namespace

void KPPU::updateTileCacheNeed(KPPU& k) {
    uint32_t need = screenNeed(k, k.mainScreen);
    if (k.bSubScreenNeeded) need |= screenNeed(k, k.subScreen);
    const uint32_t added = need & ~k.nTileCacheNeed;
    k.nTileCacheNeed = need;
    for (int region = 0; region < 8; ++region) {
        if (added & (2u << (4 * region))) flushTileCache2bpp(k, region);
        if (added & (4u << (4 * region))) flushTileCache4bpp(k, region);
        if (added & (8u << (4 * region))) flushTileCache8bpp(k, region);
    }
}

} // namespace KMRD
