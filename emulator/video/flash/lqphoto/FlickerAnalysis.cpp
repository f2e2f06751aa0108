/*
 * Measures how much of the picture flickers and turns that into an output range. Each frame, Run
 * builds 4 x 4 tiles of samples, averages their luminance into a 64 x 60 map, smooths that into a
 * 66 x 62 grid of block corners and compares 960 of its points with the previous frame's grid. It
 * counts bright-dark reversals that nearby motion does not explain. The count that a fifth of the
 * cells reach sets a target; the level creeps towards it and sets outputLow and outputHigh. Maps
 * are kept in two slots chosen by rgb565Frames().currentFrameIndex.
 */
#include "emulator/video/flash/lqphoto/FlickerAnalysis.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "emulator/video/flash/lqphoto/LqPhotoState.h"
#include "emulator/video/flash/lqphoto/Rgb565Frames.h"

namespace lqphoto {

namespace {

// The one record that flickerAnalysis() returns; resetFlickerAnalysis replaces it with a
// default-built one.
FlickerAnalysis g_analysis;

struct TitleSettings {
    uint16_t first, last;
    FlickerAnalysis::TargetRule rule;
    bool gate;
    bool quadratic;
    uint8_t edge;
    float targetMin, targetMax;
    int32_t lowMax, highMin, knee;
};

constexpr TitleSettings kSettings[] = {
    {4175, 4175, FlickerAnalysis::TargetRule::B, false, false, 25, 0.0f, 4.7f, 20, 70, 4},
    {4184, 4187, FlickerAnalysis::TargetRule::B, false, false, 90, 0.8f, 25.0f, 10, 70, 5},
    {4278, 4280, FlickerAnalysis::TargetRule::C, true, true, 110, 0.0f, 5.0f, 15, 190, 4},
};

constexpr int32_t kCellBound = 192;  // 0.2 of the 960 cells

} // namespace

FlickerAnalysis& flickerAnalysis() {
    return g_analysis;
}

void resetFlickerAnalysis() {
    g_analysis = FlickerAnalysis{};
}

bool FlickerAnalysis::configureForTitle(uint16_t title) {
    for (const TitleSettings& s : kSettings) {
        // Ranges are inclusive at both ends, and the first matching row wins.
        if (title < s.first || title > s.last) continue;
        targetMode = s.rule;
        gateByFlags = s.gate;
        quadraticRange = s.quadratic;
        edgeThreshold = s.edge;
        targetMin = s.targetMin;
        targetMax = s.targetMax;
        rangeLowMax = s.lowMax;
        rangeHighMin = s.highMin;
        rangeKnee = s.knee;
        return true;
    }
    // A title with no row leaves every setting as it was.
    return false;
}

// The compaction of 4 x 4 tiles starts at 4096 zeroed entries (8 lines of 512), so the analysed
// picture is 8 black lines and then picture lines 0-231, at every other column.
void FlickerAnalysis::BuildTiles(const uint32_t* working) {
    for (int ty = 0; ty < kBlockRows; ++ty)
        for (int tx = 0; tx < kBlocksAcross; ++tx) {
            uint16_t* tile = tiles_ + (ty * kBlocksAcross + tx) * 16;
            for (int r = 0; r < 4; ++r) {
                const int line = ty * 4 + r - 8;
                for (int c = 0; c < 4; ++c)
                    tile[r * 4 + c] = line < 0 ? 0
                                               : toRgb565(working[size_t(2 * line) * kWorkWidth + size_t(2 * (tx * 4 + c))]);
            }
        }
}

void FlickerAnalysis::BlockLuma() {
    const uint8_t* luma = rgb565LumaTable();
    uint8_t* map = blockLuma[rgb565Frames().currentFrameIndex];
    for (int t = 0; t < kBlocksAcross * kBlockRows; ++t) {
        // Starting at 8, half of 16, rounds the mean to the nearest value: eight 100s and eight
        // 101s sum to 1608, plus 8 is 1616, shifted by 4 gives 101.
        int32_t sum = 8;
        for (int i = 0; i < 16; ++i) sum += luma[tiles_[t * 16 + i]];
        map[t] = uint8_t(sum >> 4);
    }
}

void FlickerAnalysis::Smooth() {
    const int index = rgb565Frames().currentFrameIndex;
    const uint8_t* m = blockLuma[index];  // rows end to end: M(y, 64) and M(60, x) run into the next row / tail
    uint8_t* s = smoothedBlocks[index];
    auto M = [m](int y, int x) { return int32_t(m[y * kBlocksAcross + x]); };
    auto S = [s](int y, int x) -> uint8_t& { return s[y * kSmoothAcross + x]; };
    // Each inner point S(y + 1, x + 1) is the rounded mean of the four blocks that meet at that
    // corner; border points average two blocks and corners copy one.
    S(0, 0) = uint8_t(M(0, 0));
    for (int x = 0; x < 64; ++x) S(0, x + 1) = uint8_t((M(0, x) + M(0, x + 1) + 1) >> 1);
    S(0, 65) = uint8_t(M(0, 64));
    for (int y = 0; y < 60; ++y) {
        S(y + 1, 0) = uint8_t((M(y, 0) + M(y + 1, 0) + 1) >> 1);
        for (int x = 0; x < 64; ++x)
            S(y + 1, x + 1) = uint8_t((M(y, x) + M(y, x + 1) + M(y + 1, x) + M(y + 1, x + 1) + 2) >> 2);
        S(y + 1, 65) = uint8_t((M(y, 64) + M(y + 1, 64) + 1) >> 1);
    }
    // The bottom row repeats block row 59, the map's last row.
    S(61, 0) = uint8_t(M(59, 0));
    for (int x = 0; x < 64; ++x) S(61, x + 1) = uint8_t((M(59, x) + M(59, x + 1) + 1) >> 1);
    S(61, 65) = uint8_t(M(59, 64));
}

void FlickerAnalysis::CountTransitions() {
    const int index = rgb565Frames().currentFrameIndex;
    const uint8_t* now = smoothedBlocks[index];
    const uint8_t* before = smoothedBlocks[index ^ 1];
    std::fill(std::begin(countHistogram), std::end(countHistogram), 0);
    transitionsThisFrame = 0;
    int cellIndex = 0;
    // Odd rows 1-59 and odd columns 1-63 of the smoothed grid give 30 x 32 = 960 cells, in row
    // order.
    for (int i = 1; i < 60; i += 2) {
        for (int j = 1; j < 64; j += 2, ++cellIndex) {
            FlickerCell& cell = cells[cellIndex];
            const int32_t c = now[i * kSmoothAcross + j];
            const int32_t p = before[i * kSmoothAcross + j];
            if (c != p) {
                const int32_t direct = (c - p) * (c - p);
                int32_t nearest = direct;
                // The 3 x 3 search includes the centre, so nearest is never above direct; with a
                // threshold of 36, a change is large from a difference of 6.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int32_t v = before[(i + dy) * kSmoothAcross + j + dx];
                        nearest = std::min(nearest, (c - v) * (c - v));
                    }
                // A large change that the previous frame shows nearby is motion, not flicker.
                const bool motion = direct >= matchThreshold && nearest < matchThreshold;
                if (!motion) {
                    bool mark = false;
                    const int32_t extreme = cell.lastExtreme;
                    // While falling, a lower value only moves the stored minimum; a rise counts
                    // only once it exceeds that minimum by more than edgeThreshold, and falls
                    // mirror this. Example with edgeThreshold 25, rising from a peak of 200: 180
                    // changes nothing, while 170 marks a fall and becomes the new extreme.
                    if (c < extreme) {
                        if (!cell.rising) {
                            cell.lastExtreme = uint8_t(c);
                        } else if (c - extreme < -int32_t(edgeThreshold)) {
                            cell.lastExtreme = uint8_t(c);
                            cell.rising = 0;
                            mark = true;
                        }
                    } else if (c > extreme) {
                        if (cell.rising) {
                            cell.lastExtreme = uint8_t(c);
                        } else if (c - extreme > int32_t(edgeThreshold)) {
                            cell.lastExtreme = uint8_t(c);
                            cell.rising = 1;
                            mark = true;
                        }
                    }
                    if (mark) {
                        // Bit 28 is the top of the history; after counting, the shift moves each
                        // mark down one place per frame.
                        cell.history |= uint64_t(1) << 28;
                        ++transitionsThisFrame;
                    }
                }
            }
            // The count is the marks still inside the 29-frame history, so it falls as they age.
            cell.transitionCount = uint16_t(std::popcount(cell.history));
            // Counts above 31 share the last bucket.
            ++countHistogram[std::min<int32_t>(cell.transitionCount, 31)];
            cell.history >>= 1;
        }
    }
    spreadLevel = 0;
    int32_t atLeast = 0;
    // Walking down from the top, spreadLevel becomes the highest count that at least 192 cells
    // reach; at b = 0 all 960 cells qualify, so the loop always stops.
    for (int b = 31; b >= 0; --b) {
        atLeast += countHistogram[b];
        if (atLeast >= kCellBound) {
            spreadLevel = b;
            break;
        }
    }
    // A frame is flagged when more than 96 cells, half the bound, marked a reversal.
    const uint8_t flag = 2 * transitionsThisFrame > kCellBound ? 1 : 0;
    // The sum drops the flag that this ring slot is about to overwrite, so recentFlagCount stays
    // the number of flags in the last 16 frames.
    recentFlagCount += int32_t(flag) - int32_t(recentFlags[recentFlagIndex]);
    recentFlags[recentFlagIndex] = flag;
    recentFlagIndex = (recentFlagIndex + 1) % 16;
}

void FlickerAnalysis::ChooseTarget() {
    // Rule B takes one count lower than rule C.
    const int32_t level = targetMode == TargetRule::B ? spreadLevel - 1 : spreadLevel;
    targetLevel = float(std::max(level, 0));
    // With targetMin above zero, a quiet picture still gets a target, as titles 4184-4187 have
    // with 0.8.
    targetLevel = std::min(std::max(targetLevel, targetMin), targetMax);
    if (gateByFlags) {
        // The gate opens after more than 3 of the last 16 frames were flagged and stays open until
        // fewer than 192 cells have any reversal; it keeps its state between frames.
        if (recentFlagCount > 3) gateOpen = true;
        if (spreadLevel < 1) gateOpen = false;
        if (!gateOpen) targetLevel = 0.0f;
    }
}

void FlickerAnalysis::UpdateLevel() {
    // The level moves by at most riseSpeed up or fallSpeed down per frame, without passing the
    // target; with 0.2 and 0.1, rising from 0 to 4 takes 20 frames and falling back takes 40.
    if (flickerLevel < targetLevel)
        flickerLevel = std::min(flickerLevel + riseSpeed, targetLevel);
    else if (flickerLevel > targetLevel)
        flickerLevel = std::max(flickerLevel - fallSpeed, targetLevel);
    if (!quadraticRange) {
        const float k = float(rangeKnee);
        // With a positive knee, level 0 gives the full 0..255 range, and larger levels approach
        // lowMax..highMin. Example for title 4175 (low 20, high 70, knee 4) at level 4: high = 70
        // + 740 / 8 = 162, low = 20 - 80 / 8 = 10.
        outputHigh = uint8_t(rangeHighMin + int32_t(k * float(255 - rangeHighMin) / (k + flickerLevel)));
        outputLow = uint8_t(rangeLowMax - int32_t(k * float(rangeLowMax) / (k + flickerLevel)));
        return;
    }
    if (flickerLevel <= 0.0f) {
        outputHigh = 255;
        outputLow = 0;
    } else if (targetMax == 0.0f || flickerLevel >= targetMax) {
        outputHigh = uint8_t(rangeHighMin);
        outputLow = uint8_t(rangeLowMax);
    } else {
        // q = 1 - (1 - level / targetMax) squared rises fast at first and flattens at targetMax.
        // Example for titles 4278-4280 (targetMax 5, highMin 190, lowMax 15) at level 2.5: q =
        // 0.75, high = 255 - 65 x 0.75 = 206, low = 11.
        const double share = 1.0 - double(flickerLevel) / double(targetMax);
        const double q = 1.0 - share * share;
        outputHigh = uint8_t(int32_t(255.0 + double(rangeHighMin - 255) * q));
        outputLow = uint8_t(int32_t(double(rangeLowMax) * q));
    }
}

void FlickerAnalysis::Run(const uint32_t* working) {
    // Each step reads what the previous one wrote in the current slot; CountTransitions finds the
    // previous frame in the other slot only if currentFrameIndex changes between runs.
    BuildTiles(working);
    BlockLuma();
    Smooth();
    CountTransitions();
    ChooseTarget();
    UpdateLevel();
}

} // namespace lqphoto
