/*
 * Keeps the process's two RGB565 frames and a 65536-entry luminance table indexed directly by the
 * RGB565 value, built during static initialisation.
 */
#include "emulator/video/flash/lqphoto/Rgb565Frames.h"

#include <cmath>

namespace lqphoto {

namespace {

Rgb565Frames g_frames;

struct LumaTable {
    uint8_t entries[65536];
    LumaTable() {
        for (int k = 0; k < 32; ++k)
            for (int l = 0; l < 64; ++l)
                for (int m = 0; m < 32; ++m) {
                    // Red and blue 5-bit fields are scaled by 2.03225 onto the green field's 0..63
                    // range before weighting.
                    const float v = std::fmaf(float(m) * 0.114f, 2.03225f,
                                              std::fmaf(float(k) * 0.299f, 2.03225f, float(l) * 0.587f));
                    const double luma = 255.0 * std::pow(double(v / 63.0f), double(2.2f));
                    entries[k << 11 | l << 5 | m] = uint8_t(luma);
                }
    }
};

const LumaTable g_luma;

} // namespace

Rgb565Frames& rgb565Frames() {
    return g_frames;
}

void resetRgb565Frames() {
    // Clearing both frames and selecting index 0 makes current() frames[0] again.
    for (auto& frame : g_frames.frames) std::fill(frame.begin(), frame.end(), 0);
    g_frames.currentFrameIndex = 0;
}

const uint8_t* rgb565LumaTable() {
    return g_luma.entries;
}

} // namespace lqphoto
