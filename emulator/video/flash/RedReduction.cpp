/*
 * Three per-pixel red reductions over four-byte pixels, done in place over count pixels with the
 * fourth byte untouched. One works in linear light with the kW and kB rows, one is given here only
 * as its integer factor, and one scales green and blue toward a reduced red.
 */
#include "emulator/video/flash/RedReduction.h"

#include <algorithm>
#include <cmath>

#include "emulator/video/flash/TarzicMath.h"

namespace zund::tarzic {

namespace {
constexpr float kRedScale = 0.53252053f;
}

void redReduction1(uint8_t* pixels, int32_t count, float amount) {
    // det' = W.green x B.red - W.red x B.green (about 0.35128).
    const float det = kW.v[1] * kB.v[0] - kW.v[0] * kB.v[1];
    // Red and green move along the direction that leaves the W measure unchanged. Dividing by det
    // makes the B measure fall by exactly red, so with amount 1 it ends at zero before clamping.
    const float redShift = kW.v[1] / det;
    const float greenShift = -kW.v[0] / det;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* p = pixels + i * 4;
        float linear[3];
        for (int c = 0; c < 3; ++c) linear[c] = std::pow(float(p[c]) / 255.0f, 2.2f);
        const float red = std::max(kB.v[0] * linear[0] + kB.v[1] * linear[1] + kB.v[2] * linear[2], 0.0f);
        linear[0] = linear[0] - amount * redShift * red;
        linear[1] = linear[1] - amount * greenShift * red;
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(std::pow(std::clamp(linear[c], 0.0f, 1.0f), 0.45454544f) * 255.0f);
    }
}

uint32_t redReduction2Factor(float amount) {
    return uint32_t(std::ceil(amount * kRedScale * 256.0f));
}

void redReduction3(uint8_t* pixels, int32_t count, float amount) {
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* p = pixels + i * 4;
        const uint8_t m = std::max(p[1], p[2]);
        const uint8_t l = uint8_t(std::min(float(p[0]) * kRedScale, 255.0f));
        const float target = float(l) * amount + float(m) * (1.0f - amount);
        // With no green or blue to scale, both are set to the target directly, which avoids
        // dividing by zero.
        if (m == 0) {
            p[1] = p[2] = uint8_t(target);
            continue;
        }
        // The ratio is at least 1, so green and blue are only raised.
        const float ratio = std::max(float(uint8_t(target)) / float(m), 1.0f);
        p[1] = uint8_t(std::clamp(float(p[1]) * ratio, 0.0f, 255.0f));
        p[2] = uint8_t(std::clamp(float(p[2]) * ratio, 0.0f, 255.0f));
    }
}

} // namespace zund::tarzic
