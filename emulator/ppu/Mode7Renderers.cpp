// Mode 7 layer renderers: one line of the rotated and scaled 1024x1024 plane, as BG1 (8-bit
// pixels, direct colour) and as the external background on BG2 (7-bit colour and a priority bit),
// each also in mosaic blocks.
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

template <Plane Layer, bool Mosaic>
void drawPlane(KPPU& k, KPPU::ScreenState& screen, int layerIndex) {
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
        for (int x = first; x <= last; ++x, px += dx, py += dy) {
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
