// Span copies of renderer 5: a layer drawn once on the main screen reaches the sub work lines, or
// one drawn once into the sub work lines reaches the main lines.
#include <simde/arm/neon.h>

#include <cstddef>
#include <cstring>

#include "emulator/ppu/KPPU.h"

namespace KMRD {

namespace {

// Sixteen entries from x: the sub entry wherever its depth is above the main depth (a clear sub pixel
// has depth 0 and never is), the higher depth kept when StoreDepth. Applying it twice changes nothing,
// so the last step of a span may overlap the one before it.
template <bool StoreDepth>
inline void mergeSixteen(uint8_t* depth, uint16_t* colour, const uint8_t* subDepth, const uint16_t* subColour,
                         int x) {
    const simde_uint8x16_t mainDepth = simde_vld1q_u8(depth + x), sub = simde_vld1q_u8(subDepth + x);
    const simde_uint8x16_t take = simde_vcgtq_u8(sub, mainDepth);
    if constexpr (StoreDepth) simde_vst1q_u8(depth + x, simde_vmaxq_u8(sub, mainDepth));
    const simde_uint16x8_t low = simde_vreinterpretq_u16_u8(simde_vzip1q_u8(take, take));
    const simde_uint16x8_t high = simde_vreinterpretq_u16_u8(simde_vzip2q_u8(take, take));
    simde_vst1q_u16(colour + x,
                    simde_vbslq_u16(low, simde_vld1q_u16(subColour + x), simde_vld1q_u16(colour + x)));
    simde_vst1q_u16(colour + x + 8, simde_vbslq_u16(high, simde_vld1q_u16(subColour + x + 8),
                                                    simde_vld1q_u16(colour + x + 8)));
}

// Positions first..last of one line.
template <bool StoreDepth>
void mergeSpan(uint8_t* depth, uint16_t* colour, const uint8_t* subDepth, const uint16_t* subColour,
               int first, int last) {
    const int end = last + 1;
    if (end - first < 16) {
        for (int x = first; x < end; ++x) {
            if (subDepth[x] <= depth[x]) continue;
            colour[x] = subColour[x];
            if constexpr (StoreDepth) depth[x] = subDepth[x];
        }
        return;
    }
    int x = first;
    for (; x + 16 <= end; x += 16)
        mergeSixteen<StoreDepth>(depth, colour, subDepth, subColour, x);
    if (x < end) mergeSixteen<StoreDepth>(depth, colour, subDepth, subColour, end - 16);
}

// The band's lines sit at the same offset in the main lines as in the sub work lines.
template <bool StoreDepth> void copyBand(KPPU& k, const KPPU::ScreenState& screen, int layerIndex) {
    KPPU::LayerState& layer = k.layers[layerIndex];
    const ptrdiff_t offset = layer.pBandDepth - KPPU::s_mainDepthLines;
    const uint8_t* window = screen.aLayerWindow[layerIndex];
    for (int m = 0; m < layer.nBandHeight; ++m) {
        uint8_t* depth = layer.pBandDepth + 256 * m;
        uint16_t* colour = layer.pBandColour + 256 * m;
        const uint8_t* subDepth = KPPU::s_subDepthLines + offset + 256 * m;
        const uint16_t* subColour = KPPU::s_subColourLines + offset + 256 * m;
        for (int s = 0; s < window[1]; ++s) {
            const int first = window[2 + 2 * s], last = window[3 + 2 * s];
            if (last >= first) mergeSpan<StoreDepth>(depth, colour, subDepth, subColour, first, last);
        }
    }
    KPPU::advanceLayerBand(layer);
}

} // namespace

void KPPU::copyBandFromSub(KPPU& k, ScreenState& screen, int layer) {
    copyBand<true>(k, screen, layer);
}
void KPPU::copyBandFromSubLast(KPPU& k, ScreenState& screen, int layer) {
    copyBand<false>(k, screen, layer);
}

void KPPU::copySpan(uint8_t* destinationDepth, uint16_t* destinationColour, const uint8_t* sourceDepth,
                    const uint16_t* sourceColour, int n) {
    if (n <= 0) return;
    std::memcpy(destinationDepth, sourceDepth, size_t(n));
    std::memcpy(destinationColour, sourceColour, 2 * size_t(n));
}

void KPPU::copySpanWithBackdrop(uint8_t* destinationDepth, uint16_t* destinationColour, const uint8_t* sourceDepth,
                                const uint16_t* sourceColour, int n, uint16_t colour) {
    copySpan(destinationDepth, destinationColour, sourceDepth, sourceColour, n);
    for (int i = 0; i < n; ++i)
        if (destinationDepth[i] == 0) destinationColour[i] = colour;
}

} // namespace KMRD
