// Statistics of the flash filter: the per-cell sums, the first statistics with pass 1's red-removal
// offsets, and the pass-2 values of the picture after the first stage.
#include <algorithm>
#include <cmath>

#include "emulator/video/flash/Tarzic.h"
#include "emulator/video/flash/TarzicMath.h"
#include "emulator/video/flash/TarzicPixels.h"

namespace zund {

using tarzic::dot;
using tarzic::kA;
using tarzic::kB;
using tarzic::kW;

template <int C, int R> void Tarzic<C, R>::gatherStatistics(const uint8_t* picture, PixelPath path) {
    for (int i = 0; i < kCells; ++i) cellSum[i] = cellSumSq[i] = Colour{};
    const uint8_t* firstRow = picture + size_t(borderRows) * size_t(rowStride) * 4u;
    for (int32_t j = 0; j < activeRows; ++j) {
        // The first and last cell rows cover half as many picture rows as the inner ones.
        const int32_t g = std::min(int32_t(0.5f + float(j) * rowToGrid), R - 1);
        const uint8_t* row = firstRow + size_t(j) * size_t(rowStride) * 4u;
        for (int32_t s = 0; s < spanCount; ++s) {
            const int32_t n = spanLength[s];
            uint32_t sum[3];
            uint32_t sumSq[3];
            tarzic::spanSums(row + size_t(spanStart[s]) * 4u, n, sum, sumSq, path);
            Colour& cellTotal = cellSum[g * C + std::min<int32_t>(s, C - 1)];
            Colour& cellSquares = cellSumSq[g * C + std::min<int32_t>(s, C - 1)];
            for (int c = 0; c < 3; ++c) {
                cellTotal.v[c] += float(sum[c]);
                cellSquares.v[c] += float(sumSq[c] >> 8);
            }
            cellTotal.v[3] += float(n);
            cellSquares.v[3] += float(n);
        }
    }
}

template <int C, int R> void Tarzic<C, R>::firstStatistics() {
    // det = W.red x B.green - B.red x W.green (about -0.35128).
    const float det = kW.v[0] * kB.v[1] - kB.v[0] * kW.v[1];
    const Colour removal{{kW.v[1] / det, -kW.v[0] / det, 0.0f, 0.0f}};
    for (int i = 0; i < kCells; ++i) {
        const float count = cellSum[i].v[3];
        tarzic::divideBy(cellSum[i], count);
        tarzic::divideBy(cellSumSq[i], count);
        if (pass1.kind != 1) continue;
        const Colour& mean = cellSum[i];
        const Colour& meanSquare = cellSumSq[i];
        // P: the reddest colour within one spread of the mean; L: it in linear light.
        Colour p;
        Colour l;
        for (int c = 0; c < 4; ++c) {
            const float spread = std::sqrt(std::max(255.0f * meanSquare.v[c] - mean.v[c] * mean.v[c], 0.0f));
            const float sign = c == 0 ? 1.0f : (c == 3 ? 0.0f : -1.0f);
            p.v[c] = std::clamp(mean.v[c] + sign * spread, 0.0f, 255.0f);
            l.v[c] = p.v[c] * p.v[c] / 255.0f;
        }
        // Q keeps W . L and brings B . L to 0.
        const float red = std::max(dot(kB, l), 0.0f);
        for (int c = 0; c < 4; ++c) {
            const float q = 255.0f * (l.v[c] + red * removal.v[c]);
            cellVector[i].v[c] = std::sqrt(std::max(q, 0.0f)) - p.v[c];
        }
    }
}

template <int C, int R> void Tarzic<C, R>::passTwoValues() {
    switch (pass2.kind) {
    case 1:
        // The offset that brings the cell's linear luminance back to the snapshot's.
        for (int i = 0; i < kCells; ++i) {
            const float count = cellSum[i].v[3];
            tarzic::divideBy(cellSum[i], count);
            tarzic::divideBy(cellSumSq[i], count);
            const float x = dot(kW, cellSum[i]);
            const float y = x * x + 255.0f * (dot(kW, snapshot[i]) - dot(kW, cellSumSq[i]));
            const float offset = std::sqrt(std::max(y, 0.0f)) - x;
            cellVector[i] = Colour{{offset, offset, offset, offset}};
        }
        break;
    case 2:
        for (int i = 0; i < kCells; ++i) {
            if (lumActive || ratioAlways) {
                const float count = cellSum[i].v[3];
                tarzic::divideBy(cellSum[i], count);
                tarzic::divideBy(cellSumSq[i], count);
                cellGain[i] = std::sqrt(dot(kW, snapshot[i]) / std::max(dot(kW, cellSumSq[i]), 1.0f));
            } else {
                cellGain[i] = 1.0f;
            }
        }
        break;
    case 3:
        // The plain mean against the snapshot's mean square, as the blend factor's measure.
        for (int i = 0; i < kCells; ++i) {
            tarzic::divideBy(cellSum[i], cellSum[i].v[3]);
            float g = 1.0f;
            if (lumActive) {
                const float change = std::fabs(dot(kW, cellSum[i]) - dot(kW, snapshot[i]));
                if (change > 0.0f) g = std::min(lumStep / change, 1.0f);
            }
            if (redActive) {
                const float change =
                    std::fabs(std::max(dot(kA, cellSum[i]), 0.0f) - std::max(dot(kA, snapshot[i]), 0.0f));
                if (change > 0.0f) g = std::min(g, redStep / change);
            }
            cellGain[i] = g;
        }
        break;
    default:
        break;
    }
}

#define TARZIC_INSTANTIATE(C, R)                                                        \
    template void Tarzic<C, R>::gatherStatistics(const uint8_t*, PixelPath);            \
    template void Tarzic<C, R>::firstStatistics();                                      \
    template void Tarzic<C, R>::passTwoValues();
TARZIC_INSTANTIATE(3, 3)
TARZIC_INSTANTIATE(5, 5)
#undef TARZIC_INSTANTIATE

} // namespace zund
