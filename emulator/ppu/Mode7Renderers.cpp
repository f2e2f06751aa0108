// Mode 7 layer renderers: one line of the rotated and scaled 1024x1024 plane, as BG1 (8-bit
// pixels, direct colour) and as the external background on BG2 (7-bit colour and a priority bit),
// each also in mosaic blocks.
#include <simde/arm/neon.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TileFetch.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

enum class Plane { Bg1, External };

// Low 10 bits of a, bits 10 and up from bits 13 and up (an arithmetic shift).
inline int32_t clip(int32_t a) { return (a & 0x3FF) + (a >> 13) * 1024; }

inline bool insidePlane(int32_t x, int32_t y) { return ((static_cast<uint32_t>(x) | static_cast<uint32_t>(y)) >> 18) == 0; }

// The plane's pixel at 8.8 coordinates; the addressing wraps every 1024 pixels.
inline uint8_t planePixel(const uint8_t* vram, int32_t x, int32_t y) {
    const uint32_t tile = vram[(((y >> 11) & 127) * 128 + ((x >> 11) & 127)) * 2];
    return vram[tile * 128 + ((y >> 8) & 7) * 16 + ((x >> 8) & 7) * 2 + 1];
}
inline uint8_t tileZeroPixel(const uint8_t* vram, int32_t x, int32_t y) {
    return vram[((y >> 8) & 7) * 16 + ((x >> 8) & 7) * 2 + 1];
}

// A walk of whole groups of eight pixels, in three passes over the run so that each stays a flat
// loop: the plane addresses and the wrap and clip decisions of four 32-bit positions at once, then
// the two dependent VRAM reads (map entry, then the tile's pixel) and the colour fetch pixel by
// pixel, then the pixel rule on sixteen pixels at once (eight at the end of a run whose length is an
// odd multiple of eight). Each pixel equals the scalar walk's.
template <Plane Layer, int Over>
struct Walk8 {
    static constexpr int kMax = 256;
    // Per pixel: the byte of its map entry, the byte of its pixel within the tile (less the odd
    // byte's 1), and for over 3 the tile mask (0: tile 0 outside the plane).
    alignas(16) uint32_t entries[kMax], offsets[kMax], tileMask[kMax];
    alignas(16) uint16_t colours[kMax];
    // (values has room for a whole vector read at its last group of eight.)
    alignas(16) uint8_t valueMask[kMax], values[kMax + 8];

    // Pixels 0..count-1 (a multiple of 8) from plane position (px, py), moving by (dx, dy) a pixel.
    void draw(const uint8_t* vram, const uint16_t* table, uint16_t* out, uint8_t* aux, int count, int32_t px,
              int32_t py, int32_t dx, int32_t dy, uint8_t low, uint8_t high) {
        addresses(count, px, py, dx, dy);
        fetch(vram, table, count);
        plot(out, aux, count, low, high);
    }

    void addresses(int count, int32_t px, int32_t py, int32_t dx, int32_t dy) {
        const uint32_t ux = static_cast<uint32_t>(dx), uy = static_cast<uint32_t>(dy);
        simde_uint32x4_t x = simde_vaddq_u32(simde_vdupq_n_u32(static_cast<uint32_t>(px)), laneDistances(ux));
        simde_uint32x4_t y = simde_vaddq_u32(simde_vdupq_n_u32(static_cast<uint32_t>(py)), laneDistances(uy));
        const simde_uint32x4_t stepX = simde_vdupq_n_u32(4 * ux), stepY = simde_vdupq_n_u32(4 * uy);
        const simde_uint32x4_t rows = simde_vdupq_n_u32(0x7F00), columns = simde_vdupq_n_u32(0xFE);
        const simde_uint32x4_t fineRows = simde_vdupq_n_u32(0x70), fineColumns = simde_vdupq_n_u32(0x0E);
        const simde_uint32x4_t zero = simde_vdupq_n_u32(0);
#pragma GCC unroll 4
        for (int i = 0; i < count; i += 4) {
            // Positions are 8.8: map row (y >> 11) * 256 bytes, column (x >> 11) * 2; the row in
            // the tile ((y >> 8) & 7) * 16, the column ((x >> 8) & 7) * 2. The masks wrap at 1024.
            simde_vst1q_u32(entries + i, simde_vorrq_u32(simde_vandq_u32(simde_vshrq_n_u32(y, 3), rows),
                                                         simde_vandq_u32(simde_vshrq_n_u32(x, 10), columns)));
            simde_vst1q_u32(offsets + i, simde_vorrq_u32(simde_vandq_u32(simde_vshrq_n_u32(y, 4), fineRows),
                                                         simde_vandq_u32(simde_vshrq_n_u32(x, 7), fineColumns)));
            if constexpr (Over != 0) {
                // All ones in the lanes inside the 1024x1024 plane. Outside: transparent (over 2),
                // or tile 0's pixel with bit 7 cleared on BG1 (over 3).
                const simde_uint32x4_t in = simde_vceqq_u32(simde_vshrq_n_u32(simde_vorrq_u32(x, y), 18), zero);
                simde_uint32x4_t mask = in;
                if constexpr (Over == 3) {
                    simde_vst1q_u32(tileMask + i, in);
                    mask = Layer == Plane::Bg1 ? simde_vorrq_u32(in, simde_vdupq_n_u32(0x7F)) : simde_vdupq_n_u32(0xFF);
                }
                const simde_uint16x4_t mask16 = simde_vmovn_u32(mask);
                const simde_uint8x8_t mask8 = simde_vmovn_u16(simde_vcombine_u16(mask16, mask16));
                simde_vst1_lane_u32(reinterpret_cast<uint32_t*>(valueMask + i), simde_vreinterpret_u32_u8(mask8), 0);
            }
            x = simde_vaddq_u32(x, stepX), y = simde_vaddq_u32(y, stepY);
        }
    }

    // {0, d, 2d, 3d}: the four lanes' distances from the first, by shifts of whole lanes (cheaper
    // than loading them from an array the compiler fills through 64-bit registers).
    static simde_uint32x4_t laneDistances(uint32_t d) {
        const simde_uint32x4_t step = simde_vdupq_n_u32(d), zero = simde_vdupq_n_u32(0);
        return simde_vaddq_u32(simde_vaddq_u32(simde_vextq_u32(zero, step, 3), simde_vextq_u32(zero, step, 2)),
                               simde_vextq_u32(zero, step, 1));
    }

    void fetch(const uint8_t* vram, const uint16_t* table, int count) {
        const uint8_t* const odd = vram + 1;
#pragma GCC unroll 32
        for (int i = 0; i < count; ++i) {
            uint32_t tile = uint32_t(vram[entries[i]]) << 7;
            if constexpr (Over == 3) tile &= tileMask[i];
            uint8_t v = odd[tile + offsets[i]];
            if constexpr (Over != 0) v &= valueMask[i];
            values[i] = v;
            colours[i] = table[Layer == Plane::External ? v & 0x7F : v];
        }
    }

    // The stored depths after drawing the plane values over them, sixteen pixels at once. A pixel
    // is drawn when opaque and in front: its depth above the stored one. The new stored depth is
    // then the larger of the two (a clear pixel offers 0).
    static simde_uint8x16_t depthAfter(simde_uint8x16_t v, simde_uint8x16_t oldDepth, simde_uint8x16_t depthLow,
                                       simde_uint8x16_t depthHigh) {
        const simde_uint8x16_t clear =
            simde_vceqq_u8(Layer == Plane::External ? simde_vandq_u8(v, simde_vdupq_n_u8(0x7F)) : v, simde_vdupq_n_u8(0));
        const simde_uint8x16_t depth =
            Layer == Plane::External ? simde_vbslq_u8(simde_vtstq_u8(v, simde_vdupq_n_u8(0x80)), depthHigh, depthLow) : depthLow;
        return simde_vmaxq_u8(oldDepth, simde_vbicq_u8(depth, clear));
    }

    // Eight output entries: the fetched colour where the pixel was drawn (its keep byte 0).
    void put8(uint16_t* out, int i, simde_uint8x16_t keepWide) const {
        simde_vst1q_u16(out + i, simde_vbslq_u16(simde_vreinterpretq_u16_u8(keepWide), simde_vld1q_u16(out + i),
                                                 simde_vld1q_u16(colours + i)));
    }

    void plot(uint16_t* out, uint8_t* aux, int count, uint8_t low, uint8_t high) const {
        const simde_uint8x16_t depthLow = simde_vdupq_n_u8(low), depthHigh = simde_vdupq_n_u8(high);
        int i = 0;
        for (; i + 16 <= count; i += 16) {
            const simde_uint8x16_t oldDepth = simde_vld1q_u8(aux + i);
            const simde_uint8x16_t newDepth = depthAfter(simde_vld1q_u8(values + i), oldDepth, depthLow, depthHigh);
            const simde_uint8x16_t keep = simde_vceqq_u8(newDepth, oldDepth);
            put8(out, i, simde_vzip1q_u8(keep, keep));
            put8(out, i + 8, simde_vzip2q_u8(keep, keep));
            simde_vst1q_u8(aux + i, newDepth);
        }
        if (i < count) {
            // The last eight: lanes 8-15 unused.
            const simde_uint8x16_t oldDepth = simde_vcombine_u8(simde_vld1_u8(aux + i), simde_vdup_n_u8(0));
            const simde_uint8x16_t newDepth = depthAfter(simde_vld1q_u8(values + i), oldDepth, depthLow, depthHigh);
            const simde_uint8x16_t keep = simde_vceqq_u8(newDepth, oldDepth);
            put8(out, i, simde_vzip1q_u8(keep, keep));
            simde_vst1_u8(aux + i, simde_vget_low_u8(newDepth));
        }
    }
};

// Inlined into its one caller each, so that profiles show the renderer's own name.
template <Plane Layer, bool Mosaic>
__attribute__((always_inline)) inline void drawPlane(KPPU& k, KPPU::ScreenState& screen, int layerIndex) {
    const int segments = tile::segmentCount(screen, layerIndex);
    // Screen over 1 draws nothing at all.
    if (segments == 0 || k.nM7Over == 1) return;
    const bool flips = Layer == Plane::Bg1 || bMode7ExtFlips;
    const bool flipH = flips && k.nM7FlipH, flipV = flips && k.nM7FlipV;
    const int n = Mosaic && k.nMosaicSize > 1 ? k.nMosaicSize : 1;
    int line = k.nRenderedLine;
    if (flipV) line ^= 0xFF;
    if (Mosaic) line = line / n * n;

    const KPPU::LayerState& bg1 = k.layers[0];
    const int32_t a = k.nM7A, b = k.nM7B, c = k.nM7C, d = k.nM7D;
    const int32_t h = clip(bg1.nScrollX - k.nM7CentreX);
    const int32_t v = clip(bg1.nScrollY - k.nM7CentreY) + line;
    const int32_t x0 = a * h + b * v + k.nM7CentreX * 256;
    const int32_t y0 = c * h + d * v + k.nM7CentreY * 256;
    const auto planeX = [&](int x) { return x0 + a * (flipH ? 255 - x : x); };
    const auto planeY = [&](int x) { return y0 + c * (flipH ? 255 - x : x); };

    const uint8_t* vram = k.pVram;
    const KPPU::LayerState& layer = k.layers[layerIndex];
    const uint16_t* palette = screen.apPalette[layerIndex];
    const bool direct = Layer == Plane::Bg1 && !Mosaic && k.bDirectColour &&
                        (k.nBgMode == 3 || k.nBgMode == 4 || k.nBgMode == 7);
    uint16_t* out = screen.pOut;
    uint8_t* aux = screen.pAux;
    // The pixel rule for the plane value at screen position x.
    const auto put = [&](int x, uint32_t value) __attribute__((always_inline)) {
        uint16_t colour;
        uint8_t depth;
        if constexpr (Layer == Plane::External) {
            if ((value & 0x7F) == 0) return;
            colour = palette[value & 0x7F];
            depth = (value & 0x80) ? layer.nDepthHigh : layer.nDepthLow;
        } else {
            if (value == 0) return;
            colour = direct ? KPPU::s_directColour[value] : palette[value];
            depth = layer.nDepthLow;
        }
        tile::plot<tile::DepthTest::Compare>(out, aux, x, colour, depth);
    };
    // Without mosaic the plane position moves by (a, c) a pixel (backward when flipped), so a
    // segment is walked with additions, one loop per screen-over mode.
    const auto walk = [&]<int Over>(int first, int last) __attribute__((always_inline)) {
        const int32_t dx = flipH ? -a : a, dy = flipH ? -c : c;
        int32_t px = planeX(first), py = planeY(first);
        int x = first;
        if (last - first >= 7) {
            const int count = (last - first + 1) & ~7;
            Walk8<Layer, Over> lanes;
            lanes.draw(vram, direct ? KPPU::s_directColour.data() : palette, out + x, aux + x, count, px, py, dx, dy,
                       layer.nDepthLow, layer.nDepthHigh);
            x += count;
            px += count * dx, py += count * dy;
        }
        for (; x <= last; ++x, px += dx, py += dy) {
            uint32_t value;
            if constexpr (Over == 0) {
                value = planePixel(vram, px, py);
            } else if constexpr (Over == 2) {
                if (!insidePlane(px, py)) continue;
                value = planePixel(vram, px, py);
            } else if (insidePlane(px, py)) {
                value = planePixel(vram, px, py);
            } else {
                value = tileZeroPixel(vram, px, py);
                if (Layer == Plane::Bg1) value &= 0x7F;
            }
            put(x, value);
        }
    };
    for (int s = 0; s < segments; ++s) {
        const int first = tile::segmentFirst(screen, layerIndex, s);
        const int last = tile::segmentLast(screen, layerIndex, s);
        if constexpr (!Mosaic) {
            if (k.nM7Over == 0) walk.template operator()<0>(first, last);
            else if (k.nM7Over == 2) walk.template operator()<2>(first, last);
            else walk.template operator()<3>(first, last);
            continue;
        }
        for (int x = first; x <= last; ++x) {
            // Mosaic blocks are screen-aligned and fetched at the block's first position.
            const int sample = Mosaic ? x / n * n : x;
            const int32_t px = planeX(sample), py = planeY(sample);
            uint32_t value;
            if (k.nM7Over == 0) {
                value = planePixel(vram, px, py);
            } else if (k.nM7Over == 2) {
                if (Mosaic ? !insidePlane(planeX(x), planeY(x)) : !insidePlane(px, py)) continue;
                value = planePixel(vram, px, py);
            } else if (insidePlane(px, py)) {
                value = planePixel(vram, px, py);
            } else {
                value = tileZeroPixel(vram, px, py);
                if (Layer == Plane::Bg1) value &= 0x7F;
            }
            put(x, value);
        }
    }
}

} // namespace

void KPPU::renderLine_28(KPPU& k, ScreenState& screen, int layer) { drawPlane<Plane::Bg1, false>(k, screen, layer); }
void KPPU::renderLine_2B(KPPU& k, ScreenState& screen, int layer) { drawPlane<Plane::Bg1, true>(k, screen, layer); }
void KPPU::renderLine_29(KPPU& k, ScreenState& screen, int layer) { drawPlane<Plane::External, false>(k, screen, layer); }
void KPPU::renderLine_2A(KPPU& k, ScreenState& screen, int layer) { drawPlane<Plane::External, true>(k, screen, layer); }

} // namespace KMRD
