/*
 * Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
 */
#pragma once

#include <cmath>

// floor(x + 0.5) above zero, ceil(x - 0.5) otherwise.
inline float roundHalfAwayFromZero(float x) {
    return x > 0.0f ? std::floor(x + 0.5f) : std::ceil(x - 0.5f);
}

inline double roundHalfAwayFromZero(double x) { return x > 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }
