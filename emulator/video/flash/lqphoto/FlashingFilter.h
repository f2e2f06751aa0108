#pragma once
// The per-pixel change limits of some -fp 1 titles: each reads the samples of the working picture,
// keeps this frame's RGB565 picture in the current buffer, compares with the previous one and writes
// the output picture as 2 x 2 blocks. The caller flips currentFrameIndex afterwards.

#include <cstdint>

namespace lqphoto {

struct FlashingFilter {
    // Luminance-limited blend towards the new picture.
    static void IntegrateMotionBlurFilter(const uint32_t* working, uint32_t* output, float speed, uint8_t cap,
                                          float factor, uint8_t fixedWeight);
    // Per-channel change limit.
    static void IntegrateMotionBlurRiseFilter(const uint32_t* working, uint32_t* output, int32_t divisor,
                                              int32_t maxStep, uint8_t cap, float factor);
    // The change limit on the first lines only; the rest shown at full width, reduced to RGB565.
    static void IntegrateMotionBlurRiseLineFilter(const uint32_t* working, uint32_t* output, int32_t lines,
                                                  int32_t divisor);
};

// 5-bit and 6-bit fields back to 8 bits.
inline uint32_t expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}
inline uint32_t expand6(uint32_t v) {
    return (v << 2) | (v >> 4);
}

} // namespace lqphoto
