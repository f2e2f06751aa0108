#pragma once
// The colour arithmetic of the per-title colour code. Colours are 15-bit words: red bits 0-4, green
// 5-9, blue 10-14. The rules were tuned with these constants and with each product rounded on its
// own, so a blend here is unfused; a rule that needs the fused blend says so and uses
// KMRD::colour::blendComponent.

#include <array>
#include <cstdint>

#include "emulator/ppu/ColourArithmetic.h"

namespace KMRD::titles {

// The integer part of x + 0.49998998641967773, clamped to 0-31.
inline int componentValue(double x) { return colour::roundComponent(x); }

inline double luminance(uint16_t c) {
    return 0.298911988735199 * colour::red(c) + 0.5866109728813171 * colour::green(c) +
           0.11447799950838089 * colour::blue(c);
}

// The red, green and blue of the grey whose luminance is m, before rounding.
inline std::array<double, 3> greyComponents(double m) {
    return {m * 0.2989117014437207 / 0.298911988735199, m * 0.5866104090754481 / 0.5866109728813171,
            m * 0.11447788948083115 / 0.11447799950838089};
}

// The grey whose luminance is m.
inline uint16_t greyOfLevel(double m) {
    const std::array<double, 3> grey = greyComponents(m);
    return colour::make(componentValue(grey[0]), componentValue(grey[1]), componentValue(grey[2]));
}

// Each component c moved toward the target's t by the fraction w: the component value of
// c + (t - c) x w.
inline uint16_t blendColour(uint16_t c, uint16_t target, double w) {
    const auto blend = [w](int from, int to) { return componentValue(from + (to - from) * w); };
    return colour::make(blend(colour::red(c), colour::red(target)), blend(colour::green(c), colour::green(target)),
                        blend(colour::blue(c), colour::blue(target)));
}

}  // namespace KMRD::titles
