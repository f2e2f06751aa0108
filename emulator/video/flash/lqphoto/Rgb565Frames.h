#pragma once
// The RGB565 pictures of the current and the previous frame, and the luminance of every RGB565
// value, shared by the flashing filters and the flicker analysis.

#include <cstdint>
#include <vector>

namespace lqphoto {

constexpr uint32_t kRgb565FrameEntries = 0x3E000 / 2;  // 4096 scratch entries + 512 x 240

struct Rgb565Frames {
    std::vector<uint16_t> frames[2] = {std::vector<uint16_t>(kRgb565FrameEntries, 0),
                                       std::vector<uint16_t>(kRgb565FrameEntries, 0)};
    int32_t currentFrameIndex = 0;
    uint16_t* current() { return frames[currentFrameIndex].data(); }
    uint16_t* previous() { return frames[currentFrameIndex ^ 1].data(); }
    void flip() { currentFrameIndex ^= 1; }
};

Rgb565Frames& rgb565Frames();
// Both pictures cleared and currentFrameIndex 0 (Load, tests).
void resetRgb565Frames();

// truncation of 255 x (v / 63)^2.2, v from the three fields as the Load set-up computes it.
const uint8_t* rgb565LumaTable();

inline uint16_t toRgb565(uint32_t word) {
    return uint16_t((word >> 27) << 11 | ((word >> 18) & 63u) << 5 | ((word >> 11) & 31u));
}

} // namespace lqphoto
