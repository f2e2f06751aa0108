// Plain tile layer renderers of the standard table: 2, 4 and 8 bpp with 8x8 tiles, and 2 and 4 bpp
// with tiles 16 pixels wide (also the 512-entry lines of BG mode 5). One line per call.
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TileFetch.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

using tile::DepthTest;

// 8x8 tiles: the segment is walked tile column by tile column; a column whose tile has no
// non-zero byte is skipped without reading its rows.
template <int Bpp, DepthTest Test>
void drawTiles8(KPPU& k, KPPU::ScreenState& screen, int layerIndex) {
    const int segments = tile::segmentCount(screen, layerIndex);
    if (segments == 0) return;
    const KPPU::LayerState& layer = k.layers[layerIndex];
    const int y = k.nRenderedLine + layer.nScrollY;
    const int r = (y >> 3) & 31, qy = (y >> 8) & 1, ty = y & 7;
    const uint16_t* palette = screen.apPalette[layerIndex];
    const uint8_t* tiles = tile::cache<Bpp>(k);
    uint16_t* out = screen.pOut;
    uint8_t* aux = screen.pAux;
    for (int s = 0; s < segments; ++s) {
        const int xs0 = layer.nScrollX + tile::segmentFirst(screen, layerIndex, s);
        const int xs1 = layer.nScrollX + tile::segmentLast(screen, layerIndex, s);
        const int c0 = xs0 >> 3, c1 = xs1 >> 3;
        for (int c = c0; c <= c1; ++c) {
            const uint16_t entry = tile::mapEntry(layer, qy, r, c);
            const uint32_t address = tile::rowAddress<Bpp>(layer.nCharBase, entry & 0x3FF, (entry & 0x8000) ? 7 - ty : ty);
            if (!tile::tileHasPixels<Bpp>(k, address)) continue;
            const uint8_t* row = tiles + address;
            const int k0 = c == c0 ? (xs0 & 7) : 0, k1 = c == c1 ? (xs1 & 7) : 7;
            const uint8_t depth = (entry & 0x2000) ? layer.nDepthHigh : layer.nDepthLow;
            const int flip = (entry & 0x4000) ? 7 : 0;
            const int x0 = c * 8 - layer.nScrollX;
            for (int p = k0; p <= k1; ++p) {
                const uint32_t v = tile::pixel<Bpp>(row, p ^ flip);
                if (v) tile::plot<Test>(out, aux, x0 + p, palette[tile::paletteIndex<Bpp>(entry, v)], depth);
            }
        }
    }
}

// Tiles 16 pixels wide on lines of 256 x f entries: 16x16 tiles, or 16x8 when nHMask is 0x1FF.
template <int Bpp>
void drawTiles16(KPPU& k, KPPU::ScreenState& screen, int layerIndex, bool scrollWrap512) {
    const int segments = tile::segmentCount(screen, layerIndex);
    if (segments == 0) return;
    const KPPU::LayerState& layer = k.layers[layerIndex];
    const int f = k.nRenderState;
    const bool tall = layer.nHMask != 0x1FF;
    const int y = k.nRenderedLine + layer.nScrollY;
    const int r = tall ? (y >> 4) & 31 : (y >> 3) & 31;
    const int qy = tall ? (y >> 9) & 1 : (y >> 8) & 1;
    const uint16_t* palette = screen.apPalette[layerIndex];
    const uint8_t* tiles = tile::cache<Bpp>(k);
    uint16_t* out = screen.pOut;
    uint8_t* aux = screen.pAux;
    int hs = layer.nScrollX * f;
    if (scrollWrap512) hs &= 0x1FF;
    for (int s = 0; s < segments; ++s) {
        const int X0 = tile::segmentFirst(screen, layerIndex, s) * f;
        const int X1 = tile::segmentLast(screen, layerIndex, s) * f + (f == 2 && bWideSpanEndOdd ? 1 : 0);
        for (int X = X0; X <= X1;) {
            const int xs = hs + X;
            const int c = xs >> 4;
            const uint16_t entry = tile::mapEntry(layer, qy, r, c);
            int row = y & 15;
            if (entry & 0x8000) row = 15 - row;
            // The lower half's tile number stays within 10 bits; the right half is the next tile in VRAM.
            const uint32_t rowTile = ((entry & 0x3FF) + (tall && row >= 8 ? 16 : 0)) & 0x3FF;
            const uint8_t depth = (entry & 0x2000) ? layer.nDepthHigh : layer.nDepthLow;
            const bool flipH = entry & 0x4000;
            // The positions of this tile column inside the segment.
            const int end = X + (16 - (xs & 15)) - 1 < X1 ? X + (16 - (xs & 15)) - 1 : X1;
            for (; X <= end; ++X) {
                int tx = (hs + X) & 15;
                if (flipH) tx = 15 - tx;
                const uint32_t address = tile::rowAddress<Bpp>(layer.nCharBase, rowTile + (tx >> 3), row & 7);
                const uint32_t v = tile::pixel<Bpp>(tiles + address, tx & 7);
                if (v) tile::plot<DepthTest::Compare>(out, aux, X, palette[tile::paletteIndex<Bpp>(entry, v)], depth);
            }
        }
    }
}

} // namespace

void KPPU::renderLine_08(KPPU& k, ScreenState& screen, int layer) { drawTiles8<2, DepthTest::Compare>(k, screen, layer); }
void KPPU::renderLine_0E(KPPU& k, ScreenState& screen, int layer) { drawTiles8<4, DepthTest::Compare>(k, screen, layer); }
void KPPU::renderLine_10(KPPU& k, ScreenState& screen, int layer) {
    drawTiles8<4, DepthTest::StoreAlways>(k, screen, layer);
}
// Always through the palette: direct colour belongs to the fast 8-bpp member and mode 7.
void KPPU::renderLine_15(KPPU& k, ScreenState& screen, int layer) { drawTiles8<8, DepthTest::Compare>(k, screen, layer); }
void KPPU::renderLine_1A(KPPU& k, ScreenState& screen, int layer) { drawTiles16<2>(k, screen, layer, false); }
void KPPU::renderLine_1F(KPPU& k, ScreenState& screen, int layer) {
    drawTiles16<4>(k, screen, layer, bWideScrollWrap512 != 0);
}

} // namespace KMRD
