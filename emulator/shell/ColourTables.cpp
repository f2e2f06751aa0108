/*
 * Builds two sets of colour-conversion tables, each once. Each set comes from a level function
 * that maps a 5-bit component and a 4-bit brightness to an 8-bit level. Titles in a fixed list of
 * inclusive ranges select the alternate set. build shifts each level into its component's byte, so
 * one word from each of the three tables can be OR-ed into a pixel.
 */
#include "emulator/shell/ColourTables.h"

#include <initializer_list>

namespace {

struct TitleRange {
    uint16_t first;
    uint16_t last;
};

constexpr TitleRange kAlternateTitles[] = {
    {4097, 4102}, {4110, 4128}, {4130, 4139}, {4147, 4149}, {4154, 4163}, {4166, 4172}, {4181, 4183},
    {4188, 4192}, {4197, 4199}, {4206, 4208}, {4211, 4214}, {4221, 4222}, {4255, 4260}, {4262, 4264},
    {4285, 4287}, {4321, 4322}, {4329, 4329}, {4337, 4337}, {4374, 4374},
};

ColourTableSet build(uint8_t (*level)(int, int)) {
    ColourTableSet set{};
    for (int brightness = 0; brightness < 16; ++brightness) {
        for (int component = 0; component < 32; ++component) {
            const uint32_t value = level(component, brightness);
            // Only the red table carries the 0xFF low byte, so OR-ing one word from each table
            // sets that byte exactly once.
            set.rows[0][brightness][component] = 0xFFu | value << 8;
            set.rows[1][brightness][component] = value << 16;
            set.rows[2][brightness][component] = value << 24;
        }
    }
    return set;
}

} // namespace

// The component widened to 8 bits by repeating its top bits, scaled by brightness / 15 in 8.8
// fixed point with rounding.
uint8_t defaultColourLevel(int component, int brightness) {
    // Component 31 widens to 248 | 7 = 255. Brightness 15 gives scale (7680 + 15) / 30 = 256, and
    // the level is (255 * 256 + 128) >> 8 = 255.
    const int widened = component << 3 | component >> 2;
    const int scale = (brightness * 256 * 2 + 15) / 30;  // brightness * 256 / 15, rounded
    return uint8_t((widened * scale + 128) >> 8);
}

// component * 255 / 31, truncated, then scaled by brightness / 15, truncated.
uint8_t alternateColourLevel(int component, int brightness) {
    // Component 1 at brightness 7 gives 1 * 255 / 31 = 8, then 8 * 7 / 15 = 3.
    return uint8_t(component * 255 / 31 * brightness / 15);
}

const ColourTableSet& defaultColourTables() {
    // As a function-local static, the set is built on the first call and initialised only once,
    // even when several threads make that first call together.
    static const ColourTableSet set = build(defaultColourLevel);
    return set;
}

const ColourTableSet& alternateColourTables() {
    static const ColourTableSet set = build(alternateColourLevel);
    return set;
}

bool usesAlternateColourTables(uint16_t title) {
    // A linear scan of 19 inclusive ranges; for example, 4329 matches the single-title range
    // {4329, 4329}.
    for (const TitleRange& range : kAlternateTitles)
        if (title >= range.first && title <= range.last) return true;
    return false;
}
