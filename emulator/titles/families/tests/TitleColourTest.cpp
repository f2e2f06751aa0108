// The colour arithmetic of the per-title code, against values worked by hand.

#include <gtest/gtest.h>

#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {
namespace {

TEST(TitleColour, ComponentValueRoundsJustBelowOneHalf) {
    const std::pair<double, int> cases[] = {
        {15.5, 15},       // 15.99998998...: a half rounds down
        {15.50002, 16},   // 16.00000998...
        {-3.0, 0}, {40.0, 31}, {30.6, 31}, {0.0, 0},
    };
    for (const auto& [x, value] : cases) EXPECT_EQ(componentValue(x), value) << x;
}

TEST(TitleColour, Luminance) {
    // White: 31 x (0.298911988735199 + 0.5866109728813171 + 0.11447799950838089), the weights summing
    // to 1.000000961...
    EXPECT_NEAR(luminance(0x7FFF), 31.000029794871807, 1e-12);
    // Red 31, green 15: 9.266271650791169 + 8.799164593219757; bit 15 does not count.
    EXPECT_NEAR(luminance(0x81FF), 18.065436244010926, 1e-12);
    EXPECT_EQ(luminance(0x0000), 0.0);
}

TEST(TitleColour, GreyOfLevel) {
    const std::pair<double, uint16_t> cases[] = {
        {10.0, 0x294A},     // 10 x $421
        {10.50002, 0x294A}, // red: 10.50002 x 0.99999903... + 0.49998998... = 10.99999989...
        {10.50003, 0x2D6B}, // 11.00000989...: 11 x $421
        {31.0, 0x7FFF}, {45.0, 0x7FFF}, {-2.0, 0x0000},
    };
    for (const auto& [m, grey] : cases) EXPECT_EQ(greyOfLevel(m), grey) << m;
}

TEST(TitleColour, BlendMovesEachComponent) {
    struct Case {
        uint16_t colour, target;
        double w;
        uint16_t blended;
    };
    const Case cases[] = {
        {0x0000, 0x7FFF, 0.5, 0x3DEF},   // 15.5 -> 15 in each component
        {0x001F, 0x0000, 0.25, 0x0017},  // red 31 - 7.75 = 23.25 -> 23
        {0x7C00, 0x03E0, 1.0, 0x03E0},   // all the way: the target
        {0x1234, 0x5678, 0.0, 0x1234},   // not at all: the colour
    };
    for (const Case& c : cases)
        EXPECT_EQ(blendColour(c.colour, c.target, c.w), c.blended) << std::hex << c.colour << " " << c.target << " " << c.w;
}

}  // namespace
}  // namespace KMRD::titles
