// Six-frame line history of the fixed-colour addition (titles with the line post-process setting):
// the frame counter that selects a line's record, and the fixed colour's components as the $2132
// handling keeps them for these titles.
#pragma once

#include <cstdint>

namespace KMRD {

// Frames counted by the frame runner at each frame wrap; record (counter mod 6) of a line belongs
// to the current frame. In an object of its own, so the frame runner's tests can link it beside
// the picture unit's fakes.
extern uint32_t g_lineHistoryFrame;

namespace ppu {

constexpr int kHistoryLines = 240;
constexpr int kHistoryFrames = 6;
constexpr int kHistoryRecordBytes = 10;

// Red, green and blue (0-31) of the fixed colour, stored by the $2132 handling whenever the fixed
// colour changes; zeroed by a state load.
struct FixedColourComponents {
    uint8_t red, green, blue;
};
extern FixedColourComponents g_fixedColourComponents;

// Byte offset of record (frame mod 6) of line `line` in KPPU::s_fixedColourHistory.
constexpr uint32_t historyRecordOffset(uint32_t line, uint32_t frame) {
    return (line * kHistoryFrames + frame % kHistoryFrames) * kHistoryRecordBytes;
}

} // namespace ppu
} // namespace KMRD
