// Every scaler equals the plain reference on random lines; the rules give the worked examples.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "emulator/video/cpu/LineScalers.h"

using namespace linescalers;

namespace {

TEST(LineScalers, EqualTheReferenceOnRandomLines) {
    // The fixed seed makes the random lines, and any failing column, repeat from run to run.
    std::mt19937 random(1234);
    // These are three A and C pairs, passed unchanged to both the scaler and the reference.
    struct Shade {
        int16_t A, C;
    } const shades[] = {{16384, 0}, {19661, -13}, {13926, 6}};
    // The sources take up to 512 pixels and the outputs up to 877, the widest W used here.
    std::vector<uint32_t> first(512), second(512), fast(877), slow(877);
    // Each scaler is checked with line weights 0, 43, 85 and 128, each shade, and four fresh
    // random line pairs per combination.
    for (const Scaler& scaler : kScalers)
        for (int16_t w : {0, 43, 85, 128})
            for (const Shade& shade : shades)
                for (int32_t round = 0; round < 4; ++round) {
                    for (int32_t i = 0; i < 512; ++i) {
                        first[size_t(i)] = random();
                        second[size_t(i)] = random();
                    }
                    scaler.function(fast.data(), first.data(), second.data(), w, shade.A, shade.C);
                    upsampleReference(slow.data(), first.data(), second.data(), scaler.S, scaler.W, scaler.mode, w,
                                      shade.A, shade.C);
                    int32_t column = 0;
                    while (column < scaler.W && fast[size_t(column)] == slow[size_t(column)]) ++column;
                    ASSERT_EQ(column, scaler.W) << scaler.name << " w " << w << " A " << shade.A << " C " << shade.C
                                                << ": column " << column << " " << std::hex << fast[size_t(column)]
                                                << " expected " << slow[size_t(column)];
                }
}

// Each case gives the source width S, output width W, mode, output column x, and the expected
// source pair and weight from columnRule.
TEST(LineScalers, ColumnRulesGiveTheWorkedExamples) {
    struct Case {
        int32_t S, W;
        Horizontal mode;
        int32_t x, left, right, weight;
    } const cases[] = {
        {256, 877, Horizontal::Nearest, 0, 0, 1, 0},        {256, 877, Horizontal::Nearest, 2, 0, 1, 0},
        {256, 877, Horizontal::Nearest, 3, 1, 2, 0},        {256, 877, Horizontal::Nearest, 6, 1, 2, 0},
        {256, 877, Horizontal::Linear, 2, 0, 1, 29},        {256, 877, Horizontal::Linear, 5, 1, 2, 14},
        {256, 877, Horizontal::Linear, 0, 0, 1, 0},         {256, 877, Horizontal::Linear, 876, 255, 255, 0},
        {256, 877, Horizontal::AntiAliasedNearest, 3, 0, 1, 74},
        {256, 877, Horizontal::AntiAliasedNearest, 6, 1, 2, 19},
        {256, 877, Horizontal::AntiAliasedNearest, 126, 36, 37, 31},
        {256, 877, Horizontal::AntiAliasedNearest, 44, 12, 13, 60},
        {256, 877, Horizontal::AntiAliasedNearest, 0, 0, 1, 0},
        {256, 768, Horizontal::Linear, 1, 0, 1, 0},         {256, 768, Horizontal::Linear, 2, 0, 1, 43},
        {256, 768, Horizontal::Linear, 3, 0, 1, 85},        {512, 768, Horizontal::Linear, 2, 1, 2, 21},
        {512, 768, Horizontal::Linear, 3, 1, 2, 107},       {512, 768, Horizontal::Linear, 4, 2, 3, 64},
    };
    // For example, with Linear 256 -> 768, columns 1, 2 and 3 all read source pixels 0 and 1, with
    // weights 0, 43 and 85.
    for (const Case& c : cases) {
        const Column column = columnRule(c.S, c.W, c.mode, c.x);
        EXPECT_EQ(column.left, c.left) << c.S << "->" << c.W << " mode " << int(c.mode) << " x " << c.x;
        EXPECT_EQ(column.right, c.right) << c.S << "->" << c.W << " mode " << int(c.mode) << " x " << c.x;
        EXPECT_EQ(column.weight, c.weight) << c.S << "->" << c.W << " mode " << int(c.mode) << " x " << c.x;
    }
}

TEST(LineScalers, PixelPerfectNearestRepeatsEachPixelThreeTimes) {
    std::vector<uint32_t> line(256), out(768);
    // Red is i, green is 255 - i and blue is i * 7 mod 256, so neighbouring pixels differ in every
    // channel.
    for (uint32_t i = 0; i < 256; ++i) line[i] = i | (255 - i) << 8 | (i * 7 & 0xFF) << 16 | 0xFF000000u;
    // Weight 0 with A 16384 and C 0 must reproduce the source, apart from the byte order.
    Upsample_256_PixelPerfect_HNearest(out.data(), line.data(), line.data(), 0, 16384, 0);
    // 768 columns is three per source pixel, so column x comes from source pixel x / 3.
    for (uint32_t x = 0; x < 768; ++x) {
        const uint32_t source = line[x / 3];
        // Red and blue trade places: output bytes are blue, green, red, alpha.
        const uint32_t expected = (source & 0xFF00FF00u) | (source & 0xFF) << 16 | (source >> 16 & 0xFF);
        ASSERT_EQ(out[x], expected) << "column " << x;
    }
}

TEST(LineScalers, WeightOf128TakesTheSecondLine) {
    std::vector<uint32_t> first(256, 0xFF102030u), second(256, 0xFFC0B0A0u), out(877);
    // The weight of 128 uses the second line fully: 0xFFC0B0A0 comes out as 0xFFA0B0C0, with only
    // red and blue swapped and nothing from the first line.
    Upsample_256_CorrectAspect_HLinear(out.data(), first.data(), second.data(), 128, 16384, 0);
    for (uint32_t pixel : out) ASSERT_EQ(pixel, 0xFFA0B0C0u);
}

} // namespace
