// The pixel rule and tile fetch every tile-based layer renderer shares: where a layer's tilemap entry
// and tile row sit for a line, how a pixel value is read from the decoded caches, and the depth test.
#pragma once

#include <cstdint>

#include "emulator/ppu/KPPU.h"

namespace KMRD::tile {

// Cache layout per colour depth: bytes per 8x8 tile, bytes per row, entries of the non-zero table.
template <int Bpp>
struct Depth;
template <>
struct Depth<2> {
    static constexpr uint32_t kTileBytes = 16, kRowBytes = 2, kNonZeroEntries = 4096;
};
template <>
struct Depth<4> {
    static constexpr uint32_t kTileBytes = 32, kRowBytes = 4, kNonZeroEntries = 2048;
};
template <>
struct Depth<8> {
    static constexpr uint32_t kTileBytes = 64, kRowBytes = 8, kNonZeroEntries = 1024;
};

template <int Bpp>
inline const uint8_t* cache(const KPPU& k) {
    if constexpr (Bpp == 2) return k.pTiles2bpp;
    else if constexpr (Bpp == 4) return k.pTiles4bpp;
    else return k.pTiles8bpp;
}

template <int Bpp>
inline const uint8_t* nonZeroTable(const KPPU& k) {
    if constexpr (Bpp == 2) return k.aNonZero2bpp;
    else if constexpr (Bpp == 4) return k.aNonZero4bpp;
    else return k.aNonZero8bpp;
}

// Byte address, inside the cache of its depth, of row `row` (0-7) of 8x8 tile `tile` counted from
// the layer's character base; wraps at 64 KB.
template <int Bpp>
inline uint32_t rowAddress(int charBase, uint32_t tile, uint32_t row) {
    return (uint32_t(charBase) * 8192 + tile * Depth<Bpp>::kTileBytes + row * Depth<Bpp>::kRowBytes) & 0xFFFF;
}

// Whether the 8x8 tile a row address lies in has any non-zero byte (the same wrapped tile).
template <int Bpp>
inline bool tileHasPixels(const KPPU& k, uint32_t rowAddress) {
    return nonZeroTable<Bpp>(k)[rowAddress / Depth<Bpp>::kTileBytes] != 0;
}

// Pixel value of column x (0-7) of the cache row at `row`.
template <int Bpp>
inline uint32_t pixel(const uint8_t* row, int x) {
    if constexpr (Bpp == 2) return (((uint32_t(row[0]) << 8) | row[1]) >> (14 - 2 * x)) & 3;
    else if constexpr (Bpp == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    else return row[x];
}

// Palette index of value v under tilemap entry e.
template <int Bpp>
inline uint32_t paletteIndex(uint16_t entry, uint32_t v) {
    if constexpr (Bpp == 8) return v;
    else return ((entry >> 10) & 7) * (1u << Bpp) + v;
}

// The tilemap entry of map row r and tile column c (columns wrap at 64).
inline uint16_t mapEntry(const KPPU::LayerState& layer, int qy, int r, int c) {
    return layer.apMapQuadrant[qy * 2 + ((c >> 5) & 1)][r * 32 + (c & 31)];
}

// Segments of a layer's window entry: count at [1], {first, last} pairs from [2].
inline int segmentCount(const KPPU::ScreenState& screen, int layer) { return screen.aLayerWindow[layer][1]; }
inline int segmentFirst(const KPPU::ScreenState& screen, int layer, int s) { return screen.aLayerWindow[layer][2 + 2 * s]; }
inline int segmentLast(const KPPU::ScreenState& screen, int layer, int s) { return screen.aLayerWindow[layer][3 + 2 * s]; }

enum class DepthTest { Compare, StoreAlways };

// Steps 3-4 of the pixel rule for an opaque value: store when in front (or always, for a member
// chosen for the first-drawn layer).
template <DepthTest Test>
inline void plot(uint16_t* out, uint8_t* aux, int x, uint16_t colour, uint8_t depth) {
    if (Test == DepthTest::StoreAlways || depth > aux[x]) {
        out[x] = colour;
        aux[x] = depth;
    }
}

} // namespace KMRD::tile
