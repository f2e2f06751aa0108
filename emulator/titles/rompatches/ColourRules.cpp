#include "emulator/titles/rompatches/ColourRules.h"

#include <algorithm>
#include <cmath>

namespace KMRD {

namespace {

int clampChannel(int value) {
    return std::clamp(value, 0, 31);
}

// Nearest integer with an exact half going down.
int roundHalfDown(double value) {
    return int(std::ceil(value - 0.5));
}

// numerator / 64 to the nearest integer, an exact half down (numerator >= 0).
constexpr int sixtyFourthsRounded(int numerator) {
    return (numerator + 31) / 64;
}

}  // namespace

// 0.203125 is 13/64, so the rule is exact in sixty-fourths: blue' = (51 blue + 13 x 31) / 64 and
// red' = 51 red / 64.
uint16_t blueShift(uint16_t colour) {
    const Rgb15 rgb = channelsOf(colour);
    return colourOf({clampChannel(sixtyFourthsRounded(51 * rgb.red)), clampChannel(sixtyFourthsRounded(51 * rgb.green)),
                     clampChannel(sixtyFourthsRounded(51 * rgb.blue + 13 * 31))});
}

uint16_t luminanceRetint(uint16_t colour, int level) {
    const Rgb15 rgb = channelsOf(colour);
    const double brightness = 0.298912 * rgb.red + 0.586611 * rgb.green + 0.114478 * rgb.blue;
    if (brightness == 0.0) return colour;
    const auto retint = [&](int c) { return clampChannel(roundHalfDown(c * level / brightness)); };
    return colourOf({retint(rgb.red), retint(rgb.green), retint(rgb.blue)});
}

// Channel sums are integers, so the halves round down by plain integer division.
uint16_t halfwayBlend(uint16_t a, uint16_t b) {
    const Rgb15 x = channelsOf(a), y = channelsOf(b);
    return colourOf({(x.red + y.red) / 2, (x.green + y.green) / 2, (x.blue + y.blue) / 2});
}

}  // namespace KMRD
