// The flashing filters on small synthetic pictures, and the RGB565 luminance table.
#include <gtest/gtest.h>

#include <cmath>

#include "emulator/video/flash/lqphoto/FlashingFilter.h"
#include "emulator/video/flash/lqphoto/LqPhotoEffects.h"
#include "emulator/video/flash/lqphoto/Rgb565Frames.h"
#include "emulator/video/flash/lqphoto/tests/HookEmu.h"

namespace {

using lqphoto::FlashingFilter;

// A working picture whose samples all hold one colour (red in bits 31-24).
struct Pictures {
    // Both pictures are 512 x 512 words, indexed as row * 512 + x in the same way out() reads
    // them.
    std::vector<uint32_t> working = std::vector<uint32_t>(512 * 512, 0);
    std::vector<uint32_t> output = std::vector<uint32_t>(512 * 512, 0);
    // Clears the shared frame history, so each Pictures starts with a zeroed previous frame.
    Pictures() { lqphoto::resetRgb565Frames(); }
    void fill(uint8_t r, uint8_t g, uint8_t b) {
        // Red goes in bits 31-24, green in 23-16, blue in 15-8, and opaque alpha in the low byte.
        std::fill(working.begin(), working.end(), uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | 0xFF);
    }
    uint32_t out(int y, int x) const { return output[size_t(y) * 512 + size_t(x)]; }
};

// Quantises the colour to RGB565 and expands each field back to 8 bits, so the expectations
// include the 565 rounding the output goes through.
uint32_t word565(uint8_t r, uint8_t g, uint8_t b) {
    const uint16_t v = lqphoto::toRgb565(uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8);
    return lqphoto::expand5(v >> 11) << 24 | lqphoto::expand6((v >> 5) & 63) << 16 | lqphoto::expand5(v & 31) << 8 |
           0xFF;
}

TEST(FlashingFilter, Expansions) {
    EXPECT_EQ(lqphoto::expand5(31), 255u);
    EXPECT_EQ(lqphoto::expand6(63), 255u);
    // This matches copying the top bits into the low ones: 16 << 3 | 16 >> 2 = 128 | 4 = 132.
    EXPECT_EQ(lqphoto::expand5(16), 132u);
    uint8_t table[256];
    lqphoto::buildCapTable(255, 1.0f, table);
    EXPECT_EQ(table[255], 255);
}

TEST(FlashingFilter, RiseFilterPassesThroughOrLimitsEachField) {
    Pictures p;
    p.fill(200, 100, 50);
    // A maximum step of 32 lets the constant picture through at once. The two samples checked are
    // the first and the bottom-right one.
    FlashingFilter::IntegrateMotionBlurRiseFilter(p.working.data(), p.output.data(), 1, 32, 255, 1.0f);
    EXPECT_EQ(p.out(0, 0), word565(200, 100, 50));
    EXPECT_EQ(p.out(479, 511), word565(200, 100, 50));
    // Advances the shared history so the next case's previous frame is this one.
    lqphoto::rgb565Frames().flip();

    // From black, max step 2: red and blue fields move by 2 a frame, green by 4.
    Pictures q;
    q.fill(255, 255, 255);
    for (int frame = 1; frame <= 3; ++frame) {
        FlashingFilter::IntegrateMotionBlurRiseFilter(q.working.data(), q.output.data(), 1, 2, 255, 1.0f);
        const uint16_t v = lqphoto::rgb565Frames().current()[100];
        // Red goes 2, 4, 6 and green 4, 8, 12, because the green field has 6 bits, twice the range
        // of a 5-bit one.
        EXPECT_EQ(v >> 11, 2 * frame);
        EXPECT_EQ((v >> 5) & 63, 4 * frame);
        EXPECT_EQ(v & 31, 2 * frame);
        lqphoto::rgb565Frames().flip();
    }
}

TEST(FlashingFilter, MotionBlurWeights) {
    // Speed 0 and no fixed weight: pass-through.
    Pictures p;
    p.fill(10, 200, 30);
    FlashingFilter::IntegrateMotionBlurFilter(p.working.data(), p.output.data(), 0.0f, 255, 1.0f, 0);
    EXPECT_EQ(p.out(5, 5), word565(10, 200, 30));

    // A fixed weight blends every pixel by weight / 256, even without a luminance change.
    Pictures q;
    q.fill(0, 0, 0);
    // Zeroes pixel 0 of the previous frame, so the blend starts from 0 whatever the history held.
    lqphoto::rgb565Frames().previous()[0] = 0;
    q.fill(248, 0, 0);  // red field 31
    FlashingFilter::IntegrateMotionBlurFilter(q.working.data(), q.output.data(), 0.0f, 255, 1.0f, 128);
    EXPECT_EQ(lqphoto::rgb565Frames().current()[0] >> 11, 15);  // 31 x 128 >> 8
    lqphoto::rgb565Frames().flip();
    FlashingFilter::IntegrateMotionBlurFilter(q.working.data(), q.output.data(), 0.0f, 255, 1.0f, 128);
    EXPECT_EQ(lqphoto::rgb565Frames().current()[0] >> 11, 23);  // 15 + (16 x 128 >> 8)
}

TEST(FlashingFilter, RiseLineWithNoLinesShowsTheWholeWidth) {
    Pictures p;
    // Row 0 has red x / 2 and blue full on odd columns: x = 401 gives red 200 and blue 255, and x
    // = 0 gives black.
    for (int x = 0; x < 512; ++x) p.working[x] = uint32_t(x / 2) << 24 | uint32_t(x % 2 ? 255 : 0) << 8 | 0xFF;
    FlashingFilter::IntegrateMotionBlurRiseLineFilter(p.working.data(), p.output.data(), 0, 1);
    EXPECT_EQ(p.out(0, 0), word565(0, 0, 0));
    EXPECT_EQ(p.out(1, 1), word565(0, 0, 255));
    EXPECT_EQ(p.out(0, 401), word565(200, 0, 255));
}

TEST(FlashingFilter, LumaTableSpots) {
    const uint8_t* luma = lqphoto::rgb565LumaTable();
    auto expected = [](int k, int l, int m) {
        // Scales the 5-bit fields by 2.03225 into the 6-bit range, weights them 0.299/0.587/0.114,
        // then applies gamma 2.2 over 63.
        const float v = std::fmaf(float(m) * 0.114f, 2.03225f, std::fmaf(float(k) * 0.299f, 2.03225f, float(l) * 0.587f));
        return uint8_t(255.0 * std::pow(double(v / 63.0f), double(2.2f)));
    };
    EXPECT_EQ(luma[0], 0);
    EXPECT_EQ(luma[0xFFFF], expected(31, 63, 31));
    EXPECT_GE(luma[0xFFFF], 254);
    EXPECT_EQ(luma[16 << 11 | 32 << 5 | 16], expected(16, 32, 16));
    EXPECT_EQ(luma[31 << 11], expected(31, 0, 0));
}

} // namespace
