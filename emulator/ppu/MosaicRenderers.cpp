// Mosaic layer renderers: screen-aligned blocks of nMosaicSize pixels (times the width factor for
// the 16-pixel-wide members), each showing the layer pixel under its uncut top-left corner, cut at
// the span ends.
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TileFetch.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

enum class Origin { Screen, StartLine };
// Where the block grid starts: at screen x 0, or on the scrolled layer's columns (0x18).
enum class Grid { Screen, Layer };

template <int Bpp, bool Wide, Origin VerticalOrigin, Grid Blocks = Grid::Screen>
void drawMosaic(KPPU& k, KPPU::ScreenState& screen, int layerIndex) {
    const int segments = tile::segmentCount(screen, layerIndex);
    if (segments == 0) return;
    const KPPU::LayerState& layer = k.layers[layerIndex];
    const int m = k.nMosaicSize > 1 ? k.nMosaicSize : 1;
    const int w = Wide ? k.nRenderState : 1;
    const int block = m * w;
    const int line = k.nRenderedLine;
    // The first picture line of the block; the start-line form counts blocks from the line at which
    // the mosaic took effect (a truncating remainder, negative above it).
    const int r = VerticalOrigin == Origin::StartLine ? (line - k.nMosaicStartLine) % m : line % m;
    const int y = layer.nScrollY + line - r;
    const bool tall = Wide && layer.nHMask != 0x1FF;
    const int row = tall ? (y >> 4) & 31 : (y >> 3) & 31;
    const int qy = tall ? (y >> 9) & 1 : (y >> 8) & 1;
    const int tileWidth = Wide ? 16 : 8, tileHeight = tall ? 16 : 8;
    const uint16_t* palette = screen.apPalette[layerIndex];
    const uint8_t* tiles = tile::cache<Bpp>(k);
    uint16_t* out = screen.pOut;
    uint8_t* aux = screen.pAux;
    for (int s = 0; s < segments; ++s) {
        const int a = tile::segmentFirst(screen, layerIndex, s) * w;
        const int b = (tile::segmentLast(screen, layerIndex, s) + 1) * w;
        const int shift = Blocks == Grid::Layer ? (((a + layer.nScrollX * w) % block) + block) % block : a % block;
        for (int p = a - shift; p < b; p += block) {
            const int x = layer.nScrollX * w + p;
            const uint16_t entry = tile::mapEntry(layer, qy, row, Wide ? x >> 4 : x >> 3);
            int fx = x & (tileWidth - 1), fy = y & (tileHeight - 1);
            if (entry & 0x4000) fx = tileWidth - 1 - fx;
            if (entry & 0x8000) fy = tileHeight - 1 - fy;
            const uint32_t tileNumber = (((entry & 0x3FF) + (fy >= 8 ? 16 : 0)) & 0x3FF) + (fx >= 8 ? 1 : 0);
            const uint32_t address = tile::rowAddress<Bpp>(layer.nCharBase, tileNumber, fy & 7);
            const uint32_t v = tile::pixel<Bpp>(tiles + address, fx & 7);
            if (v == 0) continue;
            const uint16_t colour = palette[tile::paletteIndex<Bpp>(entry, v)];
            const uint8_t depth = (entry & 0x2000) ? layer.nDepthHigh : layer.nDepthLow;
            const int end = p + block < b ? p + block : b;
            for (int q = p < a ? a : p; q < end; ++q) tile::plot<tile::DepthTest::Compare>(out, aux, q, colour, depth);
        }
    }
}

} // namespace

void KPPU::renderLine_09(KPPU& k, ScreenState& screen, int layer) {
    if (bMosaicStartLine) drawMosaic<2, false, Origin::StartLine>(k, screen, layer);
    else drawMosaic<2, false, Origin::Screen>(k, screen, layer);
}
void KPPU::renderLine_1B(KPPU& k, ScreenState& screen, int layer) { drawMosaic<2, true, Origin::Screen>(k, screen, layer); }
void KPPU::renderLine_0F(KPPU& k, ScreenState& screen, int layer) { drawMosaic<4, false, Origin::Screen>(k, screen, layer); }
void KPPU::renderLine_20(KPPU& k, ScreenState& screen, int layer) { drawMosaic<4, true, Origin::Screen>(k, screen, layer); }
void KPPU::renderLine_16(KPPU& k, ScreenState& screen, int layer) { drawMosaic<8, false, Origin::Screen>(k, screen, layer); }
// The 8-bpp offset-per-tile mosaic member reads no offsets; its blocks follow the scrolled layer.
void KPPU::renderLine_18(KPPU& k, ScreenState& screen, int layer) {
    drawMosaic<8, false, Origin::Screen, Grid::Layer>(k, screen, layer);
}

} // namespace KMRD
