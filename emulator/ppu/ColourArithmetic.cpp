/*
 * Colour helpers for 15-bit colours with five bits per component. They cover a fixed 25/31 scale,
 * blends that round with a constant just under one half, grey levels from fixed weights, and grey
 * or warm colours rebuilt from a level. make and clamp31 keep every component in 0-31.
 */
#include "emulator/ppu/ColourArithmetic.h"

#include <algorithm>
#include <cmath>

namespace KMRD::colour {

namespace {
// Just under 0.5, so exact halves round down. For example, 2.5 + kRound truncates to 2.
constexpr double kRound = 0.49998998641967773;
constexpr double kGreyR = 0.298911988735199, kGreyG = 0.5866109728813171, kGreyB = 0.11447799950838089;
} // namespace

uint16_t scaleColour25(uint16_t c) {
    // Integer division truncates, so 31 becomes 25 and 10 becomes 8.
    return static_cast<uint16_t>(red(c) * 25 / 31 | (green(c) * 25 / 31) << 5 | (blue(c) * 25 / 31) << 10);
}

int blendComponent(int c, int t, double f) {
    const double v = std::fma(double(t - c), f, double(c) + kRound);
    return clamp31(static_cast<int>(std::max(v, -1.0)));
}

int roundComponent(double v) {
    const double r = v + kRound;
    if (!(r >= 0.0)) return 0; // NaN too
    return r >= 31.0 ? 31 : static_cast<int>(r);
}

uint16_t blend(uint16_t colour, uint16_t target, double f) {
    return make(blendComponent(red(colour), red(target), f), blendComponent(green(colour), green(target), f),
                blendComponent(blue(colour), blue(target), f));
}

float greyLevel(uint16_t c) {
    return static_cast<float>(green(c) * kGreyG + red(c) * kGreyR + blue(c) * kGreyB);
}

void greyComponents(float y, int& r, int& g, int& b) {
    r = static_cast<int>(y * 0.2989117014437207 / kGreyR);
    g = static_cast<int>(y * 0.5866104090754481 / kGreyG);
    b = static_cast<int>(y * 0.11447788948083115 / kGreyB);
}

uint16_t warmColour(float y) {
    const auto limit = [](double v) { return static_cast<int>(std::min(static_cast<float>(v), 31.0f)); };
    return make(limit(y * 0.5612229128141845 / kGreyR), limit(y * 0.36713094076315256 / kGreyG),
                limit(y * 0.07164614642266291 / kGreyB));
}

} // namespace KMRD::colour
