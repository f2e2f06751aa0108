#pragma once
// The colour rules of the computed ROM patches. Colours are 15-bit words: red in bits 0-4, green 5-9,
// blue 10-14. Each channel result is taken to the nearest integer, an exact half going down, and
// clamped to 0-31 (half intensity is its integer division as it stands). Only half intensity keeps bit
// 15; the other rules write it as 0.

#include <cstdint>

namespace KMRD {

struct Rgb15 {
    int red, green, blue;
};

constexpr Rgb15 channelsOf(uint16_t colour) {
    return {colour & 0x1F, (colour >> 5) & 0x1F, (colour >> 10) & 0x1F};
}
constexpr uint16_t colourOf(Rgb15 rgb) {
    return uint16_t(rgb.red | rgb.green << 5 | rgb.blue << 10);
}

// Blue shift: blue moves 0.203125 of the way to 31, red and green keep 1 - 0.203125 of themselves.
uint16_t blueShift(uint16_t colour);

// Half intensity: each channel c becomes (17c + 16) / 32, bit 15 kept. Compile-time, for the tables
// whose replacement it makes.
constexpr uint16_t halfIntensity(uint16_t colour) {
    const Rgb15 rgb = channelsOf(colour);
    const auto half = [](int c) { return (17 * c + 16) / 32; };
    return uint16_t((colour & 0x8000) | colourOf({half(rgb.red), half(rgb.green), half(rgb.blue)}));
}

// Luminance retint: the hue proportions kept, the weighted brightness
// s = 0.298912 red + 0.586611 green + 0.114478 blue set to `level` (each channel c x level / s). Black
// (s = 0) has no hue to keep and is returned as it is.
uint16_t luminanceRetint(uint16_t colour, int level);

// Halfway blend: each channel the average of the two colours' channels.
uint16_t halfwayBlend(uint16_t a, uint16_t b);

}  // namespace KMRD
