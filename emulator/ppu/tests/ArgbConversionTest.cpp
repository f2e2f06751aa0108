/*
 * Checks the conversion of 15-bit colours to 32-bit output pixels: spot values of the brightness
 * table, the byte order of an output pixel, the vector converter against the scalar one for every
 * colour, brightness and width, and a negative source stride that reads lines bottom to top.
 */
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/ArgbConversion.h"

namespace KMRD::test {
namespace {

TEST(ArgbConversion, BrightnessTableByHand) {
    // Row 15 is full brightness: entry c is c × 255 / 31 rounded to nearest, so 3 gives 24.7,
    // stored as 25.
    const uint8_t row15[] = {0, 8, 16, 25};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g_brightnessTable[15][c], row15[c]) << c;
    EXPECT_EQ(g_brightnessTable[15][16], 132); // 16 x 255 / 31 = 131.6
    EXPECT_EQ(g_brightnessTable[15][30], 247);
    EXPECT_EQ(g_brightnessTable[15][31], 255);
    EXPECT_EQ(g_brightnessTable[8][31], 136); // 31 x 8 x 255 / 465 = 136
    for (int c = 0; c < 32; ++c) EXPECT_EQ(g_brightnessTable[0][c], 0);
}

TEST(ArgbConversion, MemoryOrderIsRedGreenBlueAlpha) {
    std::vector<uint16_t> source(16, 0);
    source[0] = 0x001F | 0x8000; // red 31, maths tag ignored
    source[1] = 0x03E0;
    source[2] = 0x7C00;
    std::vector<uint32_t> out(16);
    // The arguments after the buffers are source stride, width, line count, brightness and
    // doubling; pixel 0 is red, 1 green, 2 blue.
    ConvertLineToArgb(out.data(), source.data(), 16, 16, 1, 15, false);
    const auto* bytes = reinterpret_cast<const uint8_t*>(out.data());
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(bytes[5], 255);
    EXPECT_EQ(bytes[10], 255);
    EXPECT_EQ(out[3], 0xFF000000u); // black keeps alpha
}

// Every colour at every brightness, both widths of output, against the per-pixel reference.
TEST(ArgbConversion, VectorEqualsScalarForEveryColour) {
    std::vector<uint16_t> source(32768);
    // Bit 15 is set on every odd colour, so both paths must ignore it the same way.
    for (int i = 0; i < 32768; ++i) source[i] = static_cast<uint16_t>(i | (i & 1) << 15);
    std::vector<uint32_t> vector(2 * 32768), scalar(2 * 32768);
    for (int brightness = 0; brightness < 16; ++brightness)
        for (bool doubled : {false, true}) {
            // 64 lines of 512 pixels.
            ConvertLineToArgb(vector.data(), source.data(), 512, 512, 64, brightness, doubled);
            ConvertLineToArgbScalar(scalar.data(), source.data(), 512, 512, 64, brightness, doubled);
            ASSERT_EQ(vector, scalar) << "brightness " << brightness << " doubled " << doubled;
        }
}

TEST(ArgbConversion, NegativeStrideWalksUpward) {
    std::vector<uint16_t> source(2 * 16);
    for (int x = 0; x < 16; ++x) source[x] = 0x001F, source[16 + x] = 0x7C00;
    std::vector<uint32_t> out(32);
    // The source starts at its second line with stride -16, so the blue line comes out first and
    // the red one second.
    ConvertLineToArgb(out.data(), source.data() + 16, -16, 16, 2, 15, false);
    EXPECT_EQ(out[0], 0xFFFF0000u); // blue first
    EXPECT_EQ(out[16], 0xFF0000FFu); // then red
}

} // namespace
} // namespace KMRD::test
