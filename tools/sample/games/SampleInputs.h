#pragma once
// The input log the sample's first game start replays on demo-mode1: pad 1 plugged in throughout,
// Right held for a while, then Down, then A pressed once; the run ends with the log.

#include <cstdint>

namespace sample_inputs {

inline constexpr int kFrames = 600;
inline constexpr int kRightFrom = 60, kRightFrames = 40;
inline constexpr int kDownFrom = 120, kDownFrames = 20;
inline constexpr int kPressA = 180;

inline constexpr uint32_t kRight = 0x0100, kDown = 0x0400, kA = 0x0080;

// Pad 1's word in frame `frame` (0-based).
constexpr uint32_t padWord(int frame) {
    if (frame >= kRightFrom && frame < kRightFrom + kRightFrames) return kRight;
    if (frame >= kDownFrom && frame < kDownFrom + kDownFrames) return kDown;
    return frame == kPressA ? kA : 0;
}

} // namespace sample_inputs
