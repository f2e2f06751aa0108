// Pointers derived from the layer registers: tilemap quadrants, palette bases, sprite tiles and
// character bases. Shared by the decoders, power-on and the state-load rebuild.
#include <array>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/PpuInternal.h"

namespace KMRD {

namespace {

// Tilemap offsets of screens 2 and 3 by BGnSC bits 0-1.
constexpr uint16_t kQuadrantLeftBottom[4] = {0, 0, 2048, 4096};
constexpr uint16_t kQuadrantRightBottom[4] = {0, 2048, 2048, 6144};

// Tilemap entry offset of tile columns 0-95 for 32- and 64-wide maps.
constexpr auto kMapColumns = [] {
    std::array<std::array<uint16_t, 96>, 2> t{};
    for (int i = 0; i < 96; ++i) {
        t[0][i] = static_cast<uint16_t>(i & 31);
        t[1][i] = static_cast<uint16_t>((i >= 32 && i < 64) ? 1024 + (i & 31) : (i & 31));
    }
    return t;
}();

} // namespace

namespace ppu {

void setMapPointers(KPPU& k, int layer) {
    KPPU::LayerState& l = k.layers[layer];
    const uint32_t v = l.nScreenReg;
    l.nMapBase = static_cast<uint16_t>((v & 0x7C) * 512);
    const uint32_t offsets[4] = {0, (v & 1) * 2048u, kQuadrantLeftBottom[v & 3], kQuadrantRightBottom[v & 3]};
    for (int q = 0; q < 4; ++q)
        l.apMapQuadrant[q] = reinterpret_cast<const uint16_t*>(k.pVram + ((l.nMapBase + offsets[q]) & 0xFFFF));
    l.pMapColumns = kMapColumns[v & 1].data();
}

void setScreenPalettes(KPPU& k) {
    for (int layer = 0; layer < 4; ++layer) {
        k.subScreen.apPalette[layer] = k.nBgMode == 0 ? &k.aCgramNoMath[32 * layer] : &k.aCgramNoMath[0];
        k.mainScreen.apPalette[layer] =
            offsetPalette(k.subScreen.apPalette[layer], k.layers[layer].nPaletteCopyOffset);
    }
}

void setSpritePointers(KPPU& k, int sprite) {
    KPPU::SpriteUnit& u = k.sprites;
    KPPU::SpriteRecord& s = u.aSprite[sprite];
    const int palette = s.nPalette & 7;
    u.apSpritePalette[sprite] = &k.aCgramNoMath[128 + 16 * palette];
    u.apSpritePaletteMath[sprite] = palette >= 4 ? &k.aCgramMath[128 + 16 * palette] : u.apSpritePalette[sprite];
    s.pTiles = k.pTiles4bpp + ((u.nObjNameStep * (s.nNameTable & 1) + u.nObjNameBase) & 0xE000);
}

} // namespace ppu

void KPPU::setLayerCharBase(KPPU& k, int layer, int base) {
    LayerState& l = k.layers[layer];
    base &= 7;
    l.nCharBase = static_cast<uint8_t>(base);
    l.nCharRegionShift = static_cast<uint8_t>(base * 4);
    l.nCharBaseTile = static_cast<uint16_t>(base * 256);
    l.pTiles2 = k.pTiles2bpp + base * 0x2000;
    l.pTiles4 = k.pTiles4bpp + base * 0x2000;
    l.pTiles8 = k.pTiles8bpp + base * 0x2000;
    l.pTiles = l.nBitDepthCode == 3 ? l.pTiles8 : l.nBitDepthCode == 2 ? l.pTiles4 : l.pTiles2;
    l.pNonZero2 = k.aNonZero2bpp + base * 512;
    l.pNonZero4 = k.aNonZero4bpp + base * 256;
    l.pNonZero8 = k.aNonZero8bpp + base * 128;
}

void KPPU::refreshLayerPointers(KPPU& k) {
    if (k.pTiles2bpp == nullptr) return;  // storage not placed yet: no pointers to derive
    for (int layer = 0; layer < 4; ++layer) setLayerCharBase(k, layer, k.layers[layer].nCharBase);
}

} // namespace KMRD
