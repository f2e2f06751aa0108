// Offset-per-tile layer renderers: each 8-pixel tile column of a 4-bpp layer may take its own
// horizontal and vertical scroll from two rows of BG3's tilemap. The 8-bpp member reads no offsets.
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TileFetch.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

// How the offset column of a tile column is found (per title).
enum class OffsetForm { Counter32, Counter64, ColumnFromX, ColumnFromXLead7 };

// bOptColumnLead7 wins over the others. Without bOptFullRow, bOptColumnFromX has no effect.
OffsetForm titleForm() {
    if (bOptColumnLead7) return OffsetForm::ColumnFromXLead7;
    if (!bOptFullRow) return OffsetForm::Counter32;
    return bOptColumnFromX ? OffsetForm::ColumnFromX : OffsetForm::Counter64;
}

// BG3 tilemap entry at map row `row` (0-63 wrapped) and column `column` (0-63 wrapped).
uint16_t bg3Entry(const KPPU& k, int rowPosition, int column) {
    // rowPosition is a pixel line. Bit 8 picks the upper or lower quadrants, and bits 3-7 pick the
    // row. Bit 5 of column picks the left or right quadrant. For example, (264, 40) reads quadrant
    // 3, row 1, column 8.
    const KPPU::LayerState& bg3 = k.layers[2];
    const int quadrant = ((rowPosition >> 8) & 1) * 2 + ((column >> 5) & 1);
    return bg3.apMapQuadrant[quadrant][((rowPosition >> 3) & 31) * 32 + (column & 31)];
}

// The entry 32 entries after BG3's entry in VRAM (the full-row vertical entry).
uint16_t bg3EntryBelow(const KPPU& k, int rowPosition, int column) {
    // Goes by VRAM order, not the map layout. The entry's byte offset is halved to a word address,
    // moved 32 words on, wrapped to 15 bits (0x7FF0 becomes 0x0010) and read low byte first.
    const KPPU::LayerState& bg3 = k.layers[2];
    const int quadrant = ((rowPosition >> 8) & 1) * 2 + ((column >> 5) & 1);
    const uint16_t* entry = bg3.apMapQuadrant[quadrant] + ((rowPosition >> 3) & 31) * 32 + (column & 31);
    const uint32_t word = (static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(entry) - k.pVram) / 2 + 32) & 0x7FFF;
    return static_cast<uint16_t>(k.pVram[2 * word] | k.pVram[2 * word + 1] << 8);
}

} // namespace

// The offset entries are applied only to layers whose bit (13 for BG1, 14 for BG2) they carry. The
// counter carries across segments.
void KPPU::renderLine_11(KPPU& k, ScreenState& screen, int layerIndex) {
    const int segments = tile::segmentCount(screen, layerIndex);
    if (segments == 0) return;
    const LayerState& layer = k.layers[layerIndex];
    const OffsetForm form = titleForm();
    const int h = layer.nScrollX, h3 = k.layers[2].nScrollX, v3 = k.layers[2].nScrollY;
    const uint16_t layerBit = static_cast<uint16_t>(1u << (layerIndex + 13));
    const int line = k.nRenderedLine;
    const uint16_t* palette = screen.apPalette[layerIndex];
    const uint8_t* tiles = k.pTiles4bpp;
    uint16_t* out = screen.pOut;
    uint8_t* aux = screen.pAux;
    // Starts one column before BG3's scroll. h3 = 8 gives column 0, and h3 = 0 gives 31, or 63
    // with 64 columns.
    int counter = form == OffsetForm::Counter64 ? ((h3 - 1) & 0x1FF) / 8 : ((h3 - 1) & 0xFF) / 8;
    const int counterModulo = form == OffsetForm::Counter64 ? 64 : 32;
    for (int s = 0; s < segments; ++s) {
        const int first = tile::segmentFirst(screen, layerIndex, s), last = tile::segmentLast(screen, layerIndex, s);
        // Screen x where the first, scroll-aligned tile column ends. For example, first 0 with h =
        // 3 ends at 4, and the next column covers 5-12.
        const int firstColumnEnd = first + 7 - ((first + h) & 7);
        const bool insideOne = last < firstColumnEnd;
        for (int x = first, column = 0; x <= last; ++column) {
            const int columnEnd = column == 0 ? firstColumnEnd : x + 7;
            const int drawnEnd = columnEnd < last ? columnEnd : last;
            const int xk = first + 8 * column;
            // The first column of a segment starting within the leftmost eight pixels keeps the
            // layer's own scroll. A segment inside one column takes offsets.
            const bool ownScroll = column == 0 && first <= 7 && !insideOne;
            int tileColumn = (xk + h) >> 3;
            int y = line + layer.nScrollY;
            if (!ownScroll) {
                int c;
                switch (form) {
                // For example, h3 = 0 and xk = 8 give (7 & 0x1FF) / 8 = 0.
                case OffsetForm::ColumnFromX: c = ((h3 + xk - 1) & 0x1FF) / 8; break;
                case OffsetForm::ColumnFromXLead7: c = ((h3 + xk - 7) & 0x1FF) / 8; break;
                default: c = counter; break;
                }
                const bool counted = form == OffsetForm::Counter32 || form == OffsetForm::Counter64;
                // Counted forms add the layer's fine scroll only on the first column of a
                // multi-column segment. The column-from-x forms always add it.
                const int fine = !counted || (column == 0 && !insideOne) ? (h & 7) : 0;
                const uint16_t horizontal = bg3Entry(k, v3, c);
                const uint16_t vertical = bOptFullRow ? bg3EntryBelow(k, v3, c) : bg3Entry(k, v3 + 8, c);
                // The offset (bits 3-9) replaces the scroll for the tile column only. The fine
                // pixel below still comes from h.
                if (horizontal & layerBit) tileColumn = (xk + fine + (horizontal & 0x3F8)) >> 3;
                // A vertical offset replaces the layer's vertical scroll, plus one line.
                if (vertical & layerBit) y = line + (vertical & 0x3FF) + 1;
            }
            const uint16_t entry = tile::mapEntry(layer, (y >> 8) & 1, (y >> 3) & 31, tileColumn);
            const int ty = (entry & 0x8000) ? 7 - (y & 7) : (y & 7);
            const uint32_t address = tile::rowAddress<4>(layer.nCharBase, entry & 0x3FF, ty);
            // Rows without pixels are skipped.
            if (tile::tileHasPixels<4>(k, address)) {
                const uint8_t depth = (entry & 0x2000) ? layer.nDepthHigh : layer.nDepthLow;
                const int flip = (entry & 0x4000) ? 7 : 0;
                for (int px = x; px <= drawnEnd; ++px) {
                    const uint32_t v = tile::pixel<4>(tiles + address, ((px + h) & 7) ^ flip);
                    if (v) tile::plot<tile::DepthTest::Compare>(out, aux, px, palette[tile::paletteIndex<4>(entry, v)], depth);
                }
            }
            // The counter moves on after every column drawn to its last pixel.
            if (drawnEnd == columnEnd && !insideOne) counter = (counter + 1) % counterModulo;
            // Later columns are eight pixels wide, starting after the previous one's end.
            x = columnEnd + 1;
        }
    }
}

// 4 bpp, tiles 16 pixels wide. The offsets are taken per 8-pixel screen tile column; in BG mode 6
// the line has 512 entries, so the positions and the scroll are scaled by nRenderState as the plain
// 16-pixel member does (otherwise the picture would be drawn half as wide).
void KPPU::renderLine_21(KPPU& k, ScreenState& screen, int layerIndex) {
    // f is 1 or 2. Screen x, the scroll and the tile positions are multiplied by it, and output
    // entries run from x * f.
    const int segments = tile::segmentCount(screen, layerIndex);
    if (segments == 0) return;
    const LayerState& layer = k.layers[layerIndex];
    const int f = k.nRenderState;
    const int h = layer.nScrollX, h3 = k.layers[2].nScrollX, v3 = k.layers[2].nScrollY;
    const uint16_t layerBit = static_cast<uint16_t>(1u << (layerIndex + 13));
    const int line = k.nRenderedLine;
    const bool tall = layer.nHMask != 0x1FF;
    const uint16_t* palette = screen.apPalette[layerIndex];
    const uint8_t* tiles = k.pTiles4bpp;
    uint16_t* out = screen.pOut;
    uint8_t* aux = screen.pAux;
    for (int s = 0; s < segments; ++s) {
        const int first = tile::segmentFirst(screen, layerIndex, s), last = tile::segmentLast(screen, layerIndex, s);
        // Wide lines can end one entry past last * 2, when bWideSpanEndOdd is set.
        const int lastOutput = last * f + (f == 2 && bWideSpanEndOdd ? 1 : 0);
        const int firstColumnEnd = first + 7 - ((first + h) & 7);
        const bool insideOne = last < firstColumnEnd;
        for (int x = first, column = 0; x <= last; ++column) {
            const int columnEnd = column == 0 ? firstColumnEnd : x + 7;
            const bool lastColumn = columnEnd >= last;
            const int xk = first + 8 * column;
            int position = xk + h;
            int y = line + layer.nScrollY;
            if (!(column == 0 && first <= 7 && !insideOne)) {
                // The first column and a last column cut short take the offset column one pixel to
                // the left.
                const bool earlier = column == 0 || (lastColumn && last < columnEnd);
                // BG3's scroll plus the column's nominal x, in tiles, wrapped to 64. For example,
                // h3 = 0 and xk = 8 give column 1, or column 0 when earlier.
                const int c = ((h3 + xk - (earlier ? 1 : 0)) >> 3) & 63;
                const uint16_t horizontal = bg3Entry(k, v3, c);
                const uint16_t vertical = bg3EntryBelow(k, v3, c);
                // Keeps the fine scroll. The offset's tile part replaces the coarse position.
                if (horizontal & layerBit) position = xk + (h & 7) + (horizontal & 0x3F8);
                if (vertical & layerBit) y = line + (vertical & 0x3FF) + 1;
            }
            const int row = tall ? (y >> 4) & 31 : (y >> 3) & 31;
            const int qy = tall ? (y >> 9) & 1 : (y >> 8) & 1;
            int tileRow = y & 15;
            // The column's 8-pixel part of the layer, scaled; the fine position comes from the screen.
            const int base = (position & ~7) * f;
            // Each output entry is a layer pixel. The column's 8 * f entries wrap within its
            // scaled base. For example, f = 2, h = 5 and X = 20 give an in-column position of (20
            // + 10) & 15 = 14.
            const int from = x * f;
            const int to = (columnEnd < last ? columnEnd * f + f - 1 : lastOutput);
            for (int X = from; X <= to; ++X) {
                const int xs = base + ((X + h * f) & (8 * f - 1));
                const uint16_t entry = tile::mapEntry(layer, qy, row, xs >> 4);
                int tx = xs & 15;
                if (entry & 0x4000) tx = 15 - tx;
                const int r = (entry & 0x8000) ? 15 - tileRow : tileRow;
                // The right half of a 16-pixel tile is the next tile, and the lower half of a tall
                // tile is sixteen tiles on, both wrapped to 10 bits. The map entry is read again
                // for each output entry.
                const uint32_t tileNumber = (((entry & 0x3FF) + (tall && r >= 8 ? 16 : 0)) & 0x3FF) + (tx >> 3);
                const uint32_t address = tile::rowAddress<4>(layer.nCharBase, tileNumber, r & 7);
                const uint32_t v = tile::pixel<4>(tiles + address, tx & 7);
                if (v) {
                    const uint8_t depth = (entry & 0x2000) ? layer.nDepthHigh : layer.nDepthLow;
                    tile::plot<tile::DepthTest::Compare>(out, aux, X, palette[tile::paletteIndex<4>(entry, v)], depth);
                }
            }
            x = columnEnd + 1;
        }
    }
}

// 4 bpp mosaic with offsets: blocks on the scrolled layer's grid, every block (the first screen
// column included) taking the offsets of the column its fetch position has reached.
void KPPU::renderLine_12(KPPU& k, ScreenState& screen, int layerIndex) {
    // Like the Counter32 form, index starts a column before BG3's scroll, wraps at 32 and carries
    // across segments.
    const int segments = tile::segmentCount(screen, layerIndex);
    if (segments == 0) return;
    const LayerState& layer = k.layers[layerIndex];
    const int m = k.nMosaicSize > 1 ? k.nMosaicSize : 1;
    const int h = layer.nScrollX, h3 = k.layers[2].nScrollX, v3 = k.layers[2].nScrollY;
    const uint16_t layerBit = static_cast<uint16_t>(1u << (layerIndex + 13));
    const int line = k.nRenderedLine;
    const uint16_t* palette = screen.apPalette[layerIndex];
    const uint8_t* tiles = k.pTiles4bpp;
    uint16_t* out = screen.pOut;
    uint8_t* aux = screen.pAux;
    int index = ((h3 - 1) & 0xFF) / 8;
    for (int s = 0; s < segments; ++s) {
        const int first = tile::segmentFirst(screen, layerIndex, s), last = tile::segmentLast(screen, layerIndex, s);
        const int startColumn = first + h;
        // The layer position of the first segment pixel, floored to a multiple of m even when
        // negative. For example, first 3, h = 10 and m = 4 give block 12.
        int block = startColumn - ((startColumn % m) + m) % m;
        int fetch = first, reference = block;
        for (; block - h <= last; block += m) {
            // Once a block is eight or more pixels past the reference, the offset index and the
            // fetch position move on by whole columns. The reference snaps to the block's
            // 8-aligned start.
            const int d = block - reference;
            if (d >= 8) {
                index = (index + d / 8) & 31;
                fetch += d & ~7;
                reference = block & ~7;
            }
            const uint16_t horizontal = bg3Entry(k, v3, index);
            const uint16_t vertical = bg3Entry(k, v3 + 8, index);
            const int tileColumn = (fetch + ((horizontal & layerBit) ? (horizontal & 0x3F8) : h)) >> 3;
            int y = (vertical & layerBit) ? line + (vertical & 0x3FF) + 1 : line + layer.nScrollY;
            y -= line % m;
            const uint16_t entry = tile::mapEntry(layer, (y >> 8) & 1, (y >> 3) & 31, tileColumn);
            const int ty = (entry & 0x8000) ? 7 - (y & 7) : (y & 7);
            // The pixel is the one at the block's own layer position. The fetch position picks
            // only the tile.
            const int tx = (entry & 0x4000) ? 7 - (block & 7) : (block & 7);
            const uint32_t address = tile::rowAddress<4>(layer.nCharBase, entry & 0x3FF, ty);
            const uint32_t v = tile::pixel<4>(tiles + address, tx);
            if (v == 0) continue;
            const uint16_t colour = palette[tile::paletteIndex<4>(entry, v)];
            const uint8_t depth = (entry & 0x2000) ? layer.nDepthHigh : layer.nDepthLow;
            const int from = block - h < first ? first : block - h;
            const int to = block - h + m - 1 > last ? last : block - h + m - 1;
            for (int x = from; x <= to; ++x) tile::plot<tile::DepthTest::Compare>(out, aux, x, colour, depth);
        }
    }
}

// The 8-bpp member reads no offsets: it draws exactly as the plain 8-bpp renderer.
void KPPU::renderLine_17(KPPU& k, ScreenState& screen, int layer) { renderLine_15(k, screen, layer); }

} // namespace KMRD
