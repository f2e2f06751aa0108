// Compensation of the flash filter: the first stage (pass 1 or a red reduction), pass selection,
// the gain clamp and the bands that interpolate the cell values over the picture.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "emulator/video/flash/RedReduction.h"
#include "emulator/video/flash/Tarzic.h"
#include "emulator/video/flash/TarzicMath.h"
#include "emulator/video/flash/TarzicPixels.h"

namespace zund {

namespace {

// Pixels of a span handled per round of the band loop; a multiple of eight, so the vector kernels'
// groups never straddle two rounds.
constexpr int32_t kChunk = 64;

// Float to integer truncation with the value first limited to the range the caller can use, so that
// no out-of-range conversion happens.
inline int32_t truncateWithin(float value, float low, float high) {
    if (!(value >= low)) return int32_t(low);  // also NaN
    if (value > high) return int32_t(high);
    return int32_t(value);
}

} // namespace

// firstStage 0 runs pass 1 through the bands, gated on the decision slot's red flag. Stages 1 to 3
// run a whole-picture red reduction over the first fixRows active rows, with amount 1 only when
// compensationOn, redActive and reddish all hold. Other stage values do nothing.
template <int C, int R> void Tarzic<C, R>::runFirstStage(uint8_t* picture, PixelPath path) {
    if (firstStage == 0) {
        selectPass(pass1, compensationOn && redFlag[decisionSlot] && reddish);
        applyBands(picture, pass1.kind, pass1.variant, path);
        return;
    }
    const float amount = (compensationOn && redActive && reddish) ? 1.0f : 0.0f;
    // Skips the border rows, with pixels of 4 bytes and rows rowStride pixels apart.
    uint8_t* firstRow = picture + size_t(borderRows) * size_t(rowStride) * 4u;
    // fixRows is limited to 0..activeRows, so a value of 0 or less reduces nothing.
    const int32_t rows = std::clamp(fixRows, 0, activeRows);
    const int32_t count = gridWidth * rows;
    switch (firstStage) {
    case 1:
        tarzic::redReduction1(firstRow, count, amount);
        break;
    case 2:
        tarzic::redReduction2(firstRow, count, tarzic::redReduction2Factor(amount), path);
        break;
    case 3:
        tarzic::redReduction3(firstRow, count, amount);
        break;
    default:
        break;
    }
}

// With the gate closed, every cell gets a zero vector and gain 1. With it open, variant 1 picks a
// cell by rank of squared vector length and variant 2 picks the largest, and both write the choice
// into cell 0, which applyBands adds everywhere when variant is not 0. Other variants leave the
// cells unchanged.
template <int C, int R> void Tarzic<C, R>::selectPass(const PassSettings& settings, bool gate) {
    if (!gate) {
        for (int i = 0; i < kCells; ++i) {
            cellVector[i] = Colour{};
            cellGain[i] = 1.0f;
        }
        return;
    }
    float keys[kCells];
    for (int i = 0; i < kCells; ++i) keys[i] = tarzic::dot(cellVector[i], cellVector[i]);
    if (settings.variant == 1) {
        int order[kCells];
        std::iota(order, order + kCells, 0);
        // stable_sort keeps equal keys in cell order, so ties pick the lower index, as the strict
        // comparison in variant 2 also does.
        std::stable_sort(order, order + kCells, [&](int a, int b) { return keys[a] > keys[b]; });
        // The rank comes from areaFraction: 9 cells and a third give int(3 x 0.9) = 2, the third
        // largest, clamped to a valid index.
        const int position = std::clamp(int(areaFraction * float(kCells) * 0.9f), 0, kCells - 1);
        Colour chosen = cellVector[order[position]];
        // The cap is applied to each component, not to the vector's length.
        for (float& value : chosen.v) value = std::min(value, settings.level);
        cellVector[0] = chosen;
    } else if (settings.variant == 2) {
        int largest = 0;
        for (int i = 1; i < kCells; ++i)
            if (keys[i] > keys[largest]) largest = i;
        cellVector[0] = cellVector[largest];
        float smallest = settings.level;
        // Every gain becomes the smallest gain, and that is never above level.
        for (int i = 0; i < kCells; ++i) smallest = std::min(smallest, cellGain[i]);
        for (int i = 0; i < kCells; ++i) cellGain[i] = smallest;
    }
}

// The lower bound is applied before the upper, so if gainMin exceeds pass2.level the result is
// pass2.level.
template <int C, int R> void Tarzic<C, R>::clampGains() {
    for (int i = 0; i < kCells; ++i) {
        cellGain[i] = std::max(cellGain[i], gainMin);
        cellGain[i] = std::min(cellGain[i], pass2.level);
    }
}

// Bilinear interpolation of the cell values over the active picture: R grid rows bound R - 1 bands
// of bandRows rows, and C columns bound C - 1 spans of spanWidth pixels. Kind 1 adds offsets, kind
// 2 scales by gains and kind 3 blends with previousPicture. Values advance by fixed increments per
// row and per pixel, so both pixel paths get the same inputs.
template <int C, int R>
void Tarzic<C, R>::applyBands(uint8_t* picture, int32_t kind, int32_t variant, PixelPath path) {
    if (kind < 1 || kind > 3) return;
    // The division truncates, so leftover rows and columns are untouched; for example, 225 active
    // rows on a 3 x 3 grid give bands of 112, leaving row 224 unprocessed.
    const int32_t bandRows = activeRows / (R - 1);
    const int32_t spanWidth = gridWidth / (C - 1);
    if (bandRows <= 0 || spanWidth <= 0) return;
    const float rowStep = 1.0f / float(bandRows);
    const float columnStep = 1.0f / float(spanWidth);
    // Kind 1 with variant 0 interpolates each cell's offset, while any other variant adds
    // cellVector[0] to every pixel.
    const bool perCellOffsets = kind == 1 && variant == 0;
    const bool wholeOffset = kind == 1 && variant != 0;
    int32_t fixedOffset[4];
    for (int c = 0; c < 4; ++c) fixedOffset[c] = truncateWithin(cellVector[0].v[c], -255.0f, 255.0f);

    int32_t offsets[kChunk * 4];
    uint32_t gainFactors[kChunk];
    int32_t blendFactors[kChunk];

    for (int band = 0; band < R - 1; ++band) {
        // The value carried down each grid column: four floats for offsets, the gain in the first.
        Colour edge[C];
        Colour edgeStep[C];
        for (int j = 0; j < C; ++j) {
            const int top = band * C + j;
            const int bottom = (band + 1) * C + j;
            for (int c = 0; c < 4; ++c) {
                // For kinds 2 and 3 all four channels carry the gain, and only the first is read
                // later.
                const float topValue = kind == 1 ? cellVector[top].v[c] : cellGain[top];
                const float bottomValue = kind == 1 ? cellVector[bottom].v[c] : cellGain[bottom];
                edge[j].v[c] = topValue;
                edgeStep[j].v[c] = (bottomValue - topValue) * rowStep;
            }
        }
        for (int32_t r = 0; r < bandRows; ++r) {
            const int32_t activeRow = band * bandRows + r;
            // Picture rows are offset by borderRows, while previousPicture is indexed by active
            // row alone.
            uint8_t* row = picture + (size_t(borderRows + activeRow) * size_t(rowStride)) * 4u;
            const uint8_t* previousRow = previousPicture + size_t(activeRow) * size_t(rowStride) * 4u;
            for (int span = 0; span < C - 1; ++span) {
                Colour value = edge[span];
                Colour across;
                for (int c = 0; c < 4; ++c) across.v[c] = (edge[span + 1].v[c] - edge[span].v[c]) * columnStep;
                // Chunks fill the scratch arrays, and value keeps advancing across them, so
                // splitting into chunks changes no result.
                for (int32_t first = 0; first < spanWidth; first += kChunk) {
                    const int32_t count = std::min(kChunk, spanWidth - first);
                    uint8_t* pixels = row + size_t(span * spanWidth + first) * 4u;
                    if (wholeOffset) {
                        for (int32_t i = 0; i < count; ++i)
                            for (int c = 0; c < 4; ++c) offsets[i * 4 + c] = fixedOffset[c];
                        tarzic::addOffsets(pixels, offsets, count, path);
                    } else if (perCellOffsets) {
                        for (int32_t i = 0; i < count; ++i) {
                            for (int c = 0; c < 4; ++c) {
                                offsets[i * 4 + c] = truncateWithin(value.v[c], -255.0f, 255.0f);
                                value.v[c] += across.v[c];
                            }
                        }
                        tarzic::addOffsets(pixels, offsets, count, path);
                    } else if (kind == 2) {
                        for (int32_t i = 0; i < count; ++i) {
                            // Converts the gain to 8.8 fixed point: 1.0 gives 256, 1.5 gives 384,
                            // and negative gains give 0.
                            gainFactors[i] = uint32_t(truncateWithin(value.v[0] * 256.0f, 0.0f, 65535.0f));
                            value.v[0] += across.v[0];
                        }
                        tarzic::scaleByFactors(pixels, gainFactors, count, path);
                    } else {
                        // The value advances per group of four; the pixels of a group add their own
                        // truncated increments.
                        for (int32_t i = 0; i < count; i += 4) {
                            // The factor in 1/128 is the group base plus k steps, clamped to
                            // 0..128. For example, value 0.5 and across 0.01 give 64, 65, 66 and
                            // 67.
                            const int32_t base = truncateWithin(value.v[0] * 128.0f, -65536.0f, 65536.0f);
                            for (int32_t k = 0; k < 4 && i + k < count; ++k) {
                                const int32_t increment =
                                    truncateWithin(float(k) * across.v[0] * 128.0f, -65536.0f, 65536.0f);
                                blendFactors[i + k] = std::clamp(base + increment, 0, 128);
                            }
                            // Advances by four pixels' worth at once, so the float sum steps once
                            // per group.
                            value.v[0] += across.v[0] * 4.0f;
                        }
                        tarzic::blendWithPrevious(pixels, previousRow + size_t(span * spanWidth + first) * 4u,
                                                  blendFactors, count, path);
                    }
                }
            }
            // After the row is done, moves each column's edge value one row further down the band.
            for (int j = 0; j < C; ++j)
                for (int c = 0; c < 4; ++c) edge[j].v[c] += edgeStep[j].v[c];
        }
    }
}

// Explicit instantiation for the two grid sizes, since these members are defined only in this
// file.
#define TARZIC_INSTANTIATE(C, R)                                                       \
    template void Tarzic<C, R>::runFirstStage(uint8_t*, PixelPath);                    \
    template void Tarzic<C, R>::selectPass(const PassSettings&, bool);                 \
    template void Tarzic<C, R>::clampGains();                                          \
    template void Tarzic<C, R>::applyBands(uint8_t*, int32_t, int32_t, PixelPath);
TARZIC_INSTANTIATE(3, 3)
TARZIC_INSTANTIATE(5, 5)
#undef TARZIC_INSTANTIATE

} // namespace zund
