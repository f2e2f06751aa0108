#pragma once

#include <algorithm>
#include <cmath>

namespace platform::audio {

struct PanGains {
    float left;
    float right;
};

// Constant power: the two gains' squares add to 1 at every position; -1 is the left side alone.
inline PanGains PanGainsFor(float pan) {
    const float clamped = std::clamp(pan, -1.0f, 1.0f);
    const float angle = (clamped + 1.0f) * 0.78539816339744831f;
    return {std::cos(angle), std::sin(angle)};
}

} // namespace platform::audio
