#pragma once
// The colour arithmetic shared by the detection and the compensation: fixed weight vectors and
// four-value operations, each evaluated in one fixed order so every path gives the same floats.

#include <cmath>

#include "emulator/video/flash/Tarzic.h"

namespace zund::tarzic {

// Luminance weights.
inline constexpr Colour kW{{0.2126f, 0.7152f, 0.0722f, 0.0f}};
// Red axis of the red tracker and of pass-2 kind 3.
inline constexpr Colour kA{{1.6f, -1.6f, -1.6f, 0.0f}};
// Red axis of the reddish test, pass-1 red removal and red reduction 1.
inline constexpr Colour kB{{0.29f, -0.6767155f, -0.6767155f, 0.0f}};

inline float dot(const Colour& a, const Colour& b) {
    return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2] + a.v[3] * b.v[3];
}

inline Colour difference(const Colour& a, const Colour& b) {
    return Colour{{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}};
}

inline void divideBy(Colour& c, float count) {
    for (float& value : c.v) value = value / count;
}

} // namespace zund::tarzic
