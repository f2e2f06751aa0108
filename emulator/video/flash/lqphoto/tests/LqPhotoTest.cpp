// The -fp 1 compensation: pictures through the effects, the detector and its ramp, the class tables.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "emulator/video/flash/lqphoto/LqPhotoEffects.h"
#include "emulator/video/flash/lqphoto/tests/HookEmu.h"

namespace {

using lqphototest::Fixture;

std::vector<uint8_t> randomPicture(int32_t width, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> p(size_t(width) * 224 * 4);
    // Every fourth byte is alpha and held at 255; the other bytes come from a seeded generator, so
    // each run sees the same picture.
    for (size_t i = 0; i < p.size(); ++i) p[i] = (i % 4 == 3) ? 255 : uint8_t(random());
    return p;
}

std::vector<uint8_t> uniformPicture(uint8_t v) {
    std::vector<uint8_t> p(256 * 224 * 4, v);
    for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    return p;
}

// Pairs of neighbouring pixels become two copies of the left one.
std::vector<uint8_t> leftOfPairs(std::vector<uint8_t> p) {
    // Steps 8 bytes, which is two RGBA pixels, and copies the left pixel over the right one.
    for (size_t i = 0; i < p.size(); i += 8)
        for (int c = 0; c < 4; ++c) p[i + 4 + c] = p[i + c];
    return p;
}

void setEffect(lqphoto::EffectType effect, float factor, uint8_t cap = 0, int32_t columns = 2, float low = 0.0f,
               float high = 0.0f) {
    // Writes the effect settings straight into the shared state with rowLayout fixed at 2,
    // bypassing any title rule.
    lqphoto::LqPhotoState& s = lqphoto::state();
    s.effectType = effect;
    s.factor = factor;
    s.brightnessCap = cap;
    s.columnLayout = columns;
    s.rowLayout = 2;
    s.rangeLow = low;
    s.rangeHigh = high;
}

TEST(LqPhoto, PictureTable) {
    struct Case {
        const char* name;
        int32_t width;
        std::function<void()> hook;
        bool halvesWidth;  // a sample-grid effect on a 512-wide picture
    };
    // Each row expects the output to equal the input, or equal the input with pixel pairs merged
    // when the effect works on a sample grid at width 512.
    const Case cases[] = {
        {"no entry, 256", 256, [] { lqphoto::applyFlashingFilter(4000); }, false},
        {"no entry, 512", 512, [] { lqphoto::applyFlashingFilter(4000); }, false},
        {"effect 16 cap 255 factor 1, 256", 256, [] { setEffect(lqphoto::kDimByCap, 1.0f, 255); }, false},
        {"effect 16 layout (2, 2), 512", 512, [] { setEffect(lqphoto::kDimByCap, 1.0f, 255); }, true},
        {"effect 16 layout (1, 2), 512", 512, [] { setEffect(lqphoto::kDimByCap, 1.0f, 255, 1); }, false},
        {"effect 12 factor 1, 512", 512, [] { setEffect(lqphoto::kDimEveryColumn, 1.0f); }, false},
        {"effect 13 factor 1, 512", 512, [] { setEffect(lqphoto::kDimThroughHistory, 1.0f); }, true},
        {"effect 15 (1, 0, 1), 256", 256, [] { setEffect(lqphoto::kFixedRange, 1.0f, 0, 2, 0.0f, 1.0f); }, false},
        {"effect 15 (1, 0, 1), 512", 512, [] { setEffect(lqphoto::kFixedRange, 1.0f, 0, 2, 0.0f, 1.0f); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.emu.screenWidth = c.width;
        f.emu.hook = c.hook;
        const std::vector<uint8_t> input = randomPicture(c.width, 3);
        const std::vector<uint8_t> output = f.present(input);
        EXPECT_EQ(output, c.halvesWidth ? leftOfPairs(input) : input);
    }
}

TEST(LqPhoto, SkipShowsThePreviousOutputAndAStateLoadBlack) {
    Fixture f;
    f.emu.hook = [] { setEffect(lqphoto::kDimEveryColumn, 0.5f); };
    // Effect 12 with factor 0.5 halves a uniform 200 to 100.
    const std::vector<uint8_t> first = f.present(uniformPicture(200));
    EXPECT_EQ(first[0], 100);
    // A skip makes present() return the previous output untouched and resets skipFrame to 0.
    f.emu.hook = [] { lqphoto::state().skipFrame = 1; };
    EXPECT_EQ(f.present(uniformPicture(30)), first);
    EXPECT_EQ(lqphoto::state().skipFrame, 0);

    // After a state load the next call starts from black, so a skip on it shows black.
    lqphoto::requestClearOutput();
    // After requestClearOutput the output starts from black with alpha 255, and the request flag
    // is cleared.
    const std::vector<uint8_t> black = f.present(uniformPicture(30));
    EXPECT_EQ(black[0], 0);
    EXPECT_EQ(black[3], 255);
    EXPECT_FALSE(lqphoto::state().clearOutput);
    f.emu.hook = [] { lqphoto::state().effectType = lqphoto::kPrepared; };
    // The prepared effect repeats the previous output, which is that black.
    EXPECT_EQ(black, f.present(uniformPicture(77)));
}

TEST(LqPhoto, DimTablesByRepeatedAddition) {
    uint8_t table[256];
    // The table is built by adding 0.8 at each step, so the test accumulates in float the same way
    // rather than multiplying i by 0.8.
    lqphoto::buildDimTable(0.8f, table);
    float acc = 0.0f;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(table[i], uint8_t(acc));
        acc += 0.8f;
    }
    lqphoto::buildCapTable(255, 1.0f, table);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], i);
    lqphoto::buildCapTable(224, 0.7899f, table);
    // For cap 224 and factor 0.7899, entry 255 is 255 x 224/255 x 0.9996078 x 0.7899 ≈ 176.87,
    // which becomes 177 after adding 0.5 and truncating.
    EXPECT_EQ(table[255], uint8_t(std::fmaf(255.0f, 224.0f / 255.0f * 0.9996078f * 0.7899f, 0.5f)));
}

TEST(LqPhoto, ClassTableSpots) {
    // The 15-bit index packs 5 bits each of red, green and blue.
    auto index = [](int r5, int g5, int b5) { return r5 << 10 | g5 << 5 | b5; };
    EXPECT_EQ(lqphoto::lumaClassTable()[index(31, 31, 31)], 127);
    EXPECT_EQ(lqphoto::lumaClassTable()[0], 0);
    EXPECT_EQ(lqphoto::redFlagTable()[index(31, 0, 0)], 1);
    EXPECT_EQ(lqphoto::redFlagTable()[index(31, 31, 31)], 0);
    EXPECT_EQ(lqphoto::redFlagTable()[index(8, 0, 0)], 0);  // r = 0.258 < 0.29
    const float m = 16.0f / 31.0f;
    const float sum = std::fmaf(m, 0.114478f, std::fmaf(m, 0.586611f, m * 0.298912f));
    // 16/31 ≈ 0.516, and the weights sum to about 1, so 127 x 0.516 ≈ 65.5 truncates to 65.
    EXPECT_EQ(lqphoto::lumaClassTable()[index(16, 16, 16)], int8_t(int32_t(127.0 * double(sum))));
    EXPECT_EQ(lqphoto::lumaClassTable()[index(16, 16, 16)], 65);
}

TEST(LqPhoto, DetectorTitleRampsFromTheFirstCall) {
    Fixture f;
    // Title 4134 is a detector title, so its rules set the threshold and the strength ramp from
    // each picture.
    f.forTitle(4134);
    // The first call: threshold 0 from the still-zero region, so a flash at once.
    f.present(uniformPicture(0));
    EXPECT_EQ(lqphoto::state().countThreshold, 0);
    EXPECT_FLOAT_EQ(lqphoto::state().strength, 0.1f);
    std::vector<float> strengths = {lqphoto::state().strength};
    for (int frame = 1; frame < 40; ++frame) {
        f.present(uniformPicture(0));
        strengths.push_back(lqphoto::state().strength);
    }
    // The threshold ends at a quarter of the 256 x 224 pixels, 14336.
    EXPECT_EQ(lqphoto::state().countThreshold, 256 * 224 / 4);
    // Starting at 0.1, the strength reaches 1.0 by the tenth call.
    EXPECT_FLOAT_EQ(strengths[9], 1.0f);
    // Flash frames 0-20; then three frames of hold at 1/3, then down by 0.1 a frame.
    EXPECT_FLOAT_EQ(strengths[20], 1.0f);
    EXPECT_FLOAT_EQ(strengths[23], 1.0f);
    EXPECT_NEAR(strengths[24], 0.9f, 1e-5);
    EXPECT_NEAR(strengths[25], 0.8f, 1e-5);
    EXPECT_EQ(strengths[35], 0.0f);
}

TEST(LqPhoto, Title4139KeepsQuietSettingsUnlessBothValuesMatch) {
    struct Case {
        uint32_t machineValue;
        uint8_t byte;
        float rateLimit;
        int8_t diffThreshold;
    };
    // Only machine value 0x70000 with state byte 0 gives the quiet rate limit 0.026 and threshold
    // 49. Changing either value gives 1.0 and 127.
    for (const Case& c : {Case{0x70000, 0, 0.026f, 49}, Case{0x70000, 1, 1.0f, 127}, Case{0x70001, 0, 1.0f, 127}}) {
        Fixture f;
        lqphoto::titleHookState().machineValue.store(c.machineValue);
        lqphoto::titleHookState().stateByte[0].store(c.byte);
        lqphoto::applyFlashingFilter(4139);
        EXPECT_EQ(lqphoto::state().effectType, lqphoto::kDimWithChangeLimit);
        EXPECT_EQ(lqphoto::state().rateLimit, c.rateLimit);
        EXPECT_EQ(lqphoto::state().diffThreshold, c.diffThreshold);
        // The effect type and the hold rate of 1/30 are the same in every case.
        EXPECT_FLOAT_EQ(lqphoto::state().holdRate, 1.0f / 30.0f);
    }
}

} // namespace
