// Fast plain tile renderers: one call draws a band of 1-8 lines of a layer that share one tilemap
// row, deciding each tilemap entry (empty tile, palette, depth, flips) once per band, and then
// moves the layer's band state on. Used by line-range renderers 4 and 5.
#include <simde/arm/neon.h>

#include <array>
#include <cassert>
#include <cstring>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TileFetch.h"
#include "emulator/ppu/TileRowVectors.h"

namespace KMRD {

namespace {

// How a member treats the depth line: compare and store, store without comparing (first layer
// drawn, over a depth line the band driver's fill has just cleared to 0), compare without storing
// (last layer drawn).
enum class Order { Default, FirstDrawn, LastDrawn };

// The pixel rule for value v at x; the depth decision without a branch.
template <Order O>
inline void put(uint16_t* out, uint8_t* aux, int x, uint32_t v, const uint16_t* colours, uint8_t depth) {
    if (v == 0) return;
    if constexpr (O == Order::FirstDrawn) {
        out[x] = colours[v];
        aux[x] = depth;
    } else {
        const bool write = aux[x] < depth;
        out[x] = write ? colours[v] : out[x];
        if constexpr (O == Order::Default) aux[x] = write ? depth : aux[x];
    }
}

// One decoded tile row as an integer, pixel 0 in the top bits: 2 bpp in 16 bits, 4 bpp in 32,
// 8 bpp in 64; mirrored, pixel 7 comes first.
template <int Bpp>
inline uint64_t loadRow(const uint8_t* row, bool mirror) {
    if constexpr (Bpp == 2) {
        uint32_t v = uint32_t(row[0]) << 8 | row[1];
        if (mirror) {
            v = ((v & 0x3333) << 2) | ((v >> 2) & 0x3333);
            v = ((v & 0x0F0F) << 4) | ((v >> 4) & 0x0F0F);
            v = ((v & 0x00FF) << 8) | (v >> 8);
        }
        return v;
    } else if constexpr (Bpp == 4) {
        uint32_t v;
        std::memcpy(&v, row, 4);
        if (mirror) return ((v & 0x0F0F0F0Fu) << 4) | ((v >> 4) & 0x0F0F0F0Fu);
        return __builtin_bswap32(v);
    } else {
        uint64_t v;
        std::memcpy(&v, row, 8);
        return mirror ? v : __builtin_bswap64(v);
    }
}
template <int Bpp>
inline uint32_t rowPixel(uint64_t row, int x) {
    constexpr int kBits = tile::Depth<Bpp>::kRowBytes * 8;
    return static_cast<uint32_t>(row >> (kBits - Bpp * (x + 1))) & ((1u << Bpp) - 1);
}

// Pixels from..to (0-7) of one row of an 8x8 tile at out[0..7].
template <int Bpp, Order O>
inline void drawRow(uint16_t* out, uint8_t* aux, uint64_t bits, int from, int to, const uint16_t* colours,
                    uint8_t depth) {
    if (from == 0 && to == 7) {
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) put<O>(out, aux, j, rowPixel<Bpp>(bits, j), colours, depth);
    } else {
        for (int j = from; j <= to; ++j) put<O>(out, aux, j, rowPixel<Bpp>(bits, j), colours, depth);
    }
}

// ---- Whole 2- and 4-bpp tile rows, eight pixels a step.

using tilerow::Bytes;
using tilerow::Entries;
using tilerow::PaletteBytes;
using tilerow::rowValues;

// One whole tile row at out[0..7]: the pixel rule of put<O> for all eight lanes (lanes 8-15 of
// the vectors are unused).
template <int Bpp, Order O>
inline void drawRow8(uint16_t* out, uint8_t* aux, Bytes values, const PaletteBytes<Bpp>& palette, Bytes depth) {
    Bytes keep = simde_vceqq_u8(values, simde_vdupq_n_u8(0));
    if constexpr (O == Order::FirstDrawn) {
        // The depth line is still 0 here: the drawn pixels' depth, 0 elsewhere, without reading it
        // (the same as keeping the old depth under the clear pixels).
#ifndef NDEBUG
        uint8_t lanes[16];
        simde_vst1q_u8(lanes, values);
        for (int j = 0; j < 8; ++j) assert(lanes[j] != 0 || aux[j] == 0);
#endif
        simde_vst1_u8(aux, simde_vget_low_u8(simde_vbicq_u8(depth, keep)));
    } else {
        const Bytes oldDepth = simde_vcombine_u8(simde_vld1_u8(aux), simde_vdup_n_u8(0));
        keep = simde_vorrq_u8(keep, simde_vcgeq_u8(oldDepth, depth));
        if constexpr (O != Order::LastDrawn) simde_vst1_u8(aux, simde_vget_low_u8(simde_vbslq_u8(keep, oldDepth, depth)));
    }
    const Entries keep16 = simde_vreinterpretq_u16_u8(simde_vzip1q_u8(keep, keep));
    simde_vst1q_u16(out, simde_vbslq_u16(keep16, simde_vld1q_u16(out), palette.lookup(values)));
}

// The tilemap entry of column c of the band's row: the left quadrant's row, or the right one
// (2 KB further, wrapped in VRAM) for offsets of 1,024 and up.
inline uint16_t bandEntry(const KPPU::LayerState& layer, const uint16_t* rightRow, int c) {
    const uint16_t offset = layer.pMapColumns[c];
    return offset >= 1024 ? rightRow[offset - 1024] : layer.pBandRow[offset];
}

// W is the tile width (8, or 16 for 16x16 tiles).
template <int Bpp, int W, Order O>
void drawBand(KPPU& k, KPPU::ScreenState& screen, int layerIndex) {
    KPPU::LayerState& layer = k.layers[layerIndex];
    const int n = layer.nBandHeight;
    assert(n >= 1 && n <= 8 && (layer.nBandY & 7) + n <= 8);
    const uint16_t y = layer.nBandY;
    const int mapRow = W == 8 ? (y >> 3) & 31 : (y >> 4) & 31;
    const int quadrantRow = W == 8 ? (y >> 8) & 1 : (y >> 9) & 1;
    layer.pBandRow = layer.apMapQuadrant[quadrantRow * 2] + 32 * mapRow;
    const uint16_t* rightRow = layer.apMapQuadrant[quadrantRow * 2 + 1] + 32 * mapRow;
    const int r = y & 7;
    const int half = (y >> 3) & 1;

    const uint16_t* palette;
    if constexpr (Bpp == 8) {
        const bool direct = k.bDirectColour && (k.nBgMode == 3 || k.nBgMode == 4 || k.nBgMode == 7);
        palette = direct ? KPPU::s_directColour.data() : screen.apPalette[layerIndex];
    } else {
        palette = layer.pPalette;
    }
    const uint8_t* cache = tile::cache<Bpp>(k);
    const uint8_t* nonZero = tile::nonZeroTable<Bpp>(k);
    constexpr uint32_t kTileBytes = tile::Depth<Bpp>::kTileBytes;
    constexpr uint32_t kRowBytes = tile::Depth<Bpp>::kRowBytes;
    // Tiles counted from the start of the cache of this depth (the 64 KB wrap as a mask).
    const uint32_t baseTile = uint32_t(layer.nCharBase) * 8192 / kTileBytes;
    constexpr uint32_t kTileMask = 0x10000 / kTileBytes - 1;

    // One tile column c whose left edge is at `left`, its positions j0..j1 (0..W-1) shown; a whole
    // column (Whole: j0 = 0, j1 = W - 1) lies inside the line.
    const auto drawColumn = [=, &layer]<bool Whole>(int c, int left, int j0, int j1) __attribute__((always_inline)) {
        const uint16_t e = bandEntry(layer, rightRow, c);
        const uint32_t t = e & 0x3FF;
        const bool flipH = e & 0x4000, flipV = e & 0x8000;
        // The 8x8 tiles whose data the column shows, in screen order.
        uint32_t tiles[2];
        if constexpr (W == 8) {
            tiles[0] = t;
        } else {
            const uint32_t quarter = (t + 16 * (half ^ (flipV ? 1 : 0))) & 0x3FF;
            tiles[0] = flipH ? quarter + 1 : quarter;
            tiles[1] = flipH ? quarter : quarter + 1;
        }
        constexpr int kParts = W / 8;
        bool any = false;
        for (int p = 0; p < kParts; ++p) {
            tiles[p] = (baseTile + tiles[p]) & kTileMask;
            any = any || nonZero[tiles[p]] != 0;
        }
        if (!any) return;
        const uint8_t depth = (e & 0x2000) ? layer.nDepthHigh : layer.nDepthLow;
        const uint16_t* colours = Bpp == 8 ? palette : palette + ((e >> 10) & 7) * (1u << Bpp);
        uint16_t* out = layer.pBandColour + left;
        uint8_t* aux = layer.pBandDepth + left;
        // Built once per shown column (the 8-bpp member does not use it, and its loads fall away).
        const PaletteBytes<Bpp == 8 ? 4 : Bpp> bytes(colours);
        const Bytes depths = simde_vdupq_n_u8(depth);
        // Tile rows from the band's first, upward when flipped.
        const int rowStep = flipV ? -int(kRowBytes) : int(kRowBytes);
        int rowOffset = int(flipV ? 7 - r : r) * int(kRowBytes);
        // The rows' own copies of the tile data's starts and the band height: reached through the
        // capture they would be read again after every store of a depth byte.
        const uint8_t* partRows[kParts];
        for (int p = 0; p < kParts; ++p) partRows[p] = cache + tiles[p] * kTileBytes;
        const int rows = n;
        // The rows with the mirroring decided once per column, not once per row.
        const auto drawRows = [&]<bool Mirror>() __attribute__((always_inline)) {
            for (int m = 0; m < rows; ++m, out += 256, aux += 256, rowOffset += rowStep) {
                for (int p = 0; p < kParts; ++p) {
                    const int from = Whole || j0 <= 8 * p ? 0 : j0 - 8 * p;
                    const int to = Whole || j1 >= 8 * p + 7 ? 7 : j1 - 8 * p;
                    if (from > to) continue;
                    const uint8_t* rowBytes = partRows[p] + rowOffset;
                    if constexpr (Bpp != 8) {
                        // Whole rows lie inside the line; the edges' part rows take the pixel path.
                        if (Whole || (from == 0 && to == 7)) {
                            const Bytes values = rowValues<Bpp>(rowBytes, Mirror);
                            if (simde_vget_lane_u64(simde_vreinterpret_u64_u8(simde_vget_low_u8(values)), 0) == 0) continue;
                            drawRow8<Bpp, O>(out + 8 * p, aux + 8 * p, values, bytes, depths);
                            continue;
                        }
                    }
                    const uint64_t bits = loadRow<Bpp>(rowBytes, Mirror);
                    if (bits == 0) continue;
                    drawRow<Bpp, O>(out + 8 * p, aux + 8 * p, bits, from, to, colours, depth);
                }
            }
        };
        if (flipH) drawRows.template operator()<true>();
        else drawRows.template operator()<false>();
    };

    const uint8_t* window = screen.aLayerWindow[layerIndex];
    for (int s = 0; s < window[1]; ++s) {
        const int first = window[2 + 2 * s], last = window[3 + 2 * s];
        const int a = layer.nScrollX + first, u = layer.nScrollX + last;
        const int c0 = a / W, cl = u / W;
        const int j0 = a % W, j1 = u % W;
        const int left0 = first - j0;
        const auto edge = [&](int c, int from, int to) {
            if (from == 0 && to == W - 1) drawColumn.template operator()<true>(c, left0 + (c - c0) * W, 0, W - 1);
            else drawColumn.template operator()<false>(c, left0 + (c - c0) * W, from, to);
        };
        if (cl < c0) continue;
        if (c0 == cl) {
            edge(c0, j0, j1);
            continue;
        }
        edge(c0, j0, W - 1);
        for (int c = c0 + 1; c < cl; ++c) drawColumn.template operator()<true>(c, left0 + (c - c0) * W, 0, W - 1);
        edge(cl, 0, j1);
    }
    KPPU::advanceLayerBand(layer);
}

} // namespace

void KPPU::advanceLayerBand(LayerState& layer) {
    const int n = layer.nBandHeight;
    layer.nBandRemaining = static_cast<uint16_t>(layer.nBandRemaining - n);
    layer.nBandY = static_cast<uint16_t>(layer.nBandY + n);
    layer.pBandColour += 256 * n;
    layer.pBandDepth += 256 * n;
    const int16_t remaining = static_cast<int16_t>(layer.nBandRemaining);
    const int16_t next = remaining < 8 ? remaining : int16_t(8);
    layer.nBandHeight = static_cast<uint16_t>(next);
    layer.nBandStep = static_cast<int16_t>(8 - 256 * next);
}

void KPPU::renderLine_0C(KPPU& k, ScreenState& screen, int layer) { drawBand<2, 8, Order::Default>(k, screen, layer); }
void KPPU::renderLine_0D(KPPU& k, ScreenState& screen, int layer) { drawBand<2, 8, Order::LastDrawn>(k, screen, layer); }
void KPPU::renderLine_13(KPPU& k, ScreenState& screen, int layer) { drawBand<4, 8, Order::Default>(k, screen, layer); }
void KPPU::renderLine_14(KPPU& k, ScreenState& screen, int layer) { drawBand<4, 8, Order::FirstDrawn>(k, screen, layer); }
void KPPU::renderLine_19(KPPU& k, ScreenState& screen, int layer) { drawBand<8, 8, Order::Default>(k, screen, layer); }
void KPPU::renderLine_1E(KPPU& k, ScreenState& screen, int layer) { drawBand<2, 16, Order::Default>(k, screen, layer); }
void KPPU::renderLine_23(KPPU& k, ScreenState& screen, int layer) { drawBand<4, 16, Order::Default>(k, screen, layer); }

} // namespace KMRD
