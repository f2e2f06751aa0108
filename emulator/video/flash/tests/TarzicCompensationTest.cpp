// The compensation stages: unchanged pictures, red reductions, pass selection and the bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "emulator/video/flash/RedReduction.h"
#include "emulator/video/flash/Tarzic.h"
#include "emulator/video/flash/TarzicMath.h"
#include "emulator/video/flash/TarzicPixels.h"
#include "emulator/video/flash/tests/Clips.h"

namespace {

using flashtest::Picture;
using zund::PixelPath;

// Four bytes in RGBA order, so an array of Pixel can be passed to the filters as a byte buffer.
// The defaulted == compares all four bytes.
struct Pixel {
    uint8_t r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

// Lets gtest print a Pixel. Each byte is cast to int so it prints as a number, not a character.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

// In every mode, 30 identical frames of one colour must come out with unchanged RGB, and decision
// must stay 0.
TEST(TarzicCompensation, StillPictureIsLeftAsItIs) {
    for (uint32_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        zund::Tarzic33* filter = zund::createTarzic33();
        ASSERT_TRUE(filter->Configure(256, 224, 256, 0));
        filter->SetMode(mode);
        for (int frame = 0; frame < 30; ++frame) {
            Picture p(256, 224);
            p.fill(180, 60, 40);
            // Copied before ProcessFrame overwrites p in place.
            const Picture input = p;
            filter->ProcessFrame(p.data());
            for (size_t i = 0; i < p.bytes.size(); i += 4) {
                ASSERT_EQ(p.bytes[i], input.bytes[i]);
                ASSERT_EQ(p.bytes[i + 1], input.bytes[i + 1]);
                ASSERT_EQ(p.bytes[i + 2], input.bytes[i + 2]);
                // Kind 3 (mode 1) clears the fourth byte of every pixel it covers.
                ASSERT_EQ(p.bytes[i + 3], mode == 1 ? 0 : 255) << "pixel " << i / 4;
            }
        }
        EXPECT_EQ(filter->decision, 0);
        zund::destroyTarzic(filter);
    }
}

// With compensationOn at 0, colours stay as they are in all four modes.
TEST(TarzicCompensation, CompensationOffLeavesColoursInEveryMode) {
    for (uint32_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        zund::Tarzic55* filter = zund::createTarzic55();
        ASSERT_TRUE(filter->Configure(256, 224, 256, 0));
        filter->SetMode(mode);
        filter->compensationOn = 0;
        int decisions = 0;
        for (int frame = 0; frame < 80; ++frame) {
            Picture p = flashtest::flashingRedPatch(256, 224, frame);
            const Picture input = p;
            filter->ProcessFrame(p.data());
            decisions += filter->decision;
            for (size_t i = 0; i < p.bytes.size(); i += 4)
                for (int c = 0; c < 3; ++c) ASSERT_EQ(p.bytes[i + c], input.bytes[i + c]) << "frame " << frame;
        }
        // A nonzero decision count shows the red patch was still detected, so the unchanged output
        // does not come from an idle detector.
        EXPECT_GT(decisions, 0);
        zund::destroyTarzic(filter);
    }
}

TEST(TarzicCompensation, RedReductionTable) {
    struct Case {
        int reduction;
        float amount;
        Pixel in;
        Pixel out;
    };
    // Reduction 2 at amount 1 uses factor 137: (255 x 137) >> 8 = 136, so green and blue rise to
    // 136. Reduction 3 scales green and blue by l / green: 106 / 20 = 5.3 turns 20 and 10 into 106
    // and 53.
    const Case cases[] = {
        {2, 1.0f, {255, 0, 0, 9}, {255, 136, 136, 9}},
        {2, 0.0f, {255, 0, 0, 9}, {255, 0, 0, 9}},
        {2, 1.0f, {100, 30, 50, 9}, {100, 33, 53, 9}},   // (100 x 137) >> 8 = 53; t = 53 - 50 = 3
        {2, 1.0f, {100, 60, 20, 9}, {100, 60, 20, 9}},   // green already above the reduced red
        {3, 1.0f, {200, 20, 10, 9}, {200, 106, 53, 9}},  // l = 106, r = 106 / 20
        {3, 1.0f, {200, 0, 0, 9}, {200, 106, 106, 9}},
        {3, 0.0f, {200, 20, 10, 9}, {200, 20, 10, 9}},
        {3, 1.0f, {40, 200, 10, 9}, {40, 200, 10, 9}},   // r never below 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reduction " << c.reduction << " amount " << c.amount << " " << c.in);
        // Reduction 2 must give the same bytes on both pixel paths. Reduction 3 takes no path, so
        // its case simply runs twice.
        for (PixelPath path : {PixelPath::Vector, PixelPath::Reference}) {
            Pixel pixels[8];
            std::fill(std::begin(pixels), std::end(pixels), c.in);
            auto* bytes = reinterpret_cast<uint8_t*>(pixels);
            if (c.reduction == 2)
                zund::tarzic::redReduction2(bytes, 8, zund::tarzic::redReduction2Factor(c.amount), path);
            else
                zund::tarzic::redReduction3(bytes, 8, c.amount);
            for (const Pixel& p : pixels) EXPECT_EQ(p, c.out);
        }
    }
    // Reduction 2 leaves a tail shorter than 8 pixels alone.
    Pixel tail[10];
    std::fill(std::begin(tail), std::end(tail), Pixel{255, 0, 0, 0});
    zund::tarzic::redReduction2(reinterpret_cast<uint8_t*>(tail), 10, 137, PixelPath::Vector);
    EXPECT_EQ(tail[7], (Pixel{255, 136, 136, 0}));
    EXPECT_EQ(tail[8], (Pixel{255, 0, 0, 0}));
}

// Gamma 2.2 decode of a byte into linear light between 0 and 1.
double linear(uint8_t v) {
    return std::pow(v / 255.0, 2.2);
}

TEST(TarzicCompensation, RedReductionOneKeepsLuminanceAndRemovesRed) {
    // Hand-computed: pure red goes to linear (0.40955, 0.17551, 0), back as 169.9 and 115.6.
    Pixel red{255, 0, 0, 7};
    zund::tarzic::redReduction1(reinterpret_cast<uint8_t*>(&red), 1, 1.0f);
    EXPECT_EQ(red, (Pixel{169, 115, 0, 7}));
    // Amount 0 still goes through linear light and back; the powers 2.2 and 0.45454544 bring every
    // byte back to itself (the product of the exponents is 1 within a float's precision).
    for (int v = 0; v < 256; ++v) {
        Pixel grey{uint8_t(v), uint8_t(255 - v), uint8_t(v / 2), 7};
        const Pixel before = grey;
        zund::tarzic::redReduction1(reinterpret_cast<uint8_t*>(&grey), 1, 0.0f);
        EXPECT_EQ(grey, before);
    }
    // Luminance kept and the B measure at 0, within the quantisation of the bytes.
    for (Pixel p : {Pixel{255, 0, 0, 0}, Pixel{220, 90, 60, 0}, Pixel{180, 20, 120, 0}}) {
        const Pixel before = p;
        zund::tarzic::redReduction1(reinterpret_cast<uint8_t*>(&p), 1, 1.0f);
        const double lumBefore = 0.2126 * linear(before.r) + 0.7152 * linear(before.g) + 0.0722 * linear(before.b);
        const double lumAfter = 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
        const double redAfter = 0.29 * linear(p.r) - 0.6767155 * (linear(p.g) + linear(p.b));
        EXPECT_NEAR(lumAfter, lumBefore, 0.01) << before;
        EXPECT_NEAR(redAfter, 0.0, 0.01) << before;
    }
}

// Sets cell i to (i + 1) / 2 in all four channels and its gain to 1 + i, so the key grows with the
// cell index.
template <class Filter> void fillKeys(Filter& filter) {
    // Keys 1, 4, 9, ... by cell index: the largest is the last cell.
    for (int i = 0; i < Filter::kCells; ++i) {
        const float v = float(i + 1) / 2.0f;
        filter.cellVector[i] = zund::Colour{{v, v, v, v}};
        filter.cellGain[i] = 1.0f + float(i);
    }
}

// The first field of the pass is its variant. Variant 1 in the small filter: position 2 counting
// from the largest is cell 6, whose value is 7 / 2. In the large filter, position 7 is cell 17,
// whose value is 18 / 2.
TEST(TarzicCompensation, PassSelection) {
    zund::Tarzic33* small = zund::createTarzic33();
    zund::Tarzic55* large = zund::createTarzic55();
    ASSERT_TRUE(small->Configure(256, 224, 256, 0));
    ASSERT_TRUE(large->Configure(256, 224, 256, 0));

    // Variant 1: position 2 of 9 and 7 of 25 (largest first), each value lowered to the level.
    fillKeys(*small);
    small->selectPass({1, 1, 255.0f}, true);
    EXPECT_EQ(small->cellVector[0].v[0], 7.0f / 2.0f);
    fillKeys(*large);
    large->selectPass({1, 1, 255.0f}, true);
    EXPECT_EQ(large->cellVector[0].v[0], 18.0f / 2.0f);
    fillKeys(*large);
    // Level 3 is below 9, so the chosen value is lowered to 3.
    large->selectPass({1, 1, 3.0f}, true);
    EXPECT_EQ(large->cellVector[0].v[2], 3.0f);

    // Variant 2: the largest key, and every gain the smallest of the level and the gains.
    fillKeys(*small);
    small->selectPass({2, 3, 255.0f}, true);
    EXPECT_EQ(small->cellVector[0].v[1], 9.0f / 2.0f);
    for (float g : small->cellGain) EXPECT_EQ(g, 1.0f);
    fillKeys(*small);
    for (float& g : small->cellGain) g += 5.0f;
    // Gains of 6 to 14 against level 2.5: the smallest is 2.5, so every gain becomes 2.5.
    small->selectPass({2, 3, 2.5f}, true);
    for (float g : small->cellGain) EXPECT_EQ(g, 2.5f);

    // Gate off: zero offsets and unit gains whatever the variant.
    fillKeys(*small);
    small->selectPass({1, 1, 255.0f}, false);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(small->cellVector[i].v[0], 0.0f);
        EXPECT_EQ(small->cellGain[i], 1.0f);
    }
    zund::destroyTarzic(small);
    zund::destroyTarzic(large);
}

// Bands on a 257 x 223 picture: spans of 128 columns, bands of 111 rows, so column 256 and row 222
// lie outside every band.
class TarzicBands : public testing::TestWithParam<PixelPath> {
protected:
    // Each pixel's bytes hold its x, its y (both wrapped to a byte), 200 and 100. The previous
    // picture is set to 0, 0, 0, 50 with the same 257-byte row stride.
    void SetUp() override {
        filter = zund::createTarzic33();
        ASSERT_TRUE(filter->Configure(257, 223, 257, 0));
        for (int32_t y = 0; y < 223; ++y)
            for (int32_t x = 0; x < 257; ++x) {
                uint8_t* p = picture.at(x, y);
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = 200;
                p[3] = 100;
                uint8_t* q = filter->previousPicture + (size_t(y) * 257 + size_t(x)) * 4;
                q[0] = q[1] = q[2] = 0;
                q[3] = 50;
            }
    }
    void TearDown() override { zund::destroyTarzic(filter); }
    // Checks column 256 in every row and all of row 222 against the copy, since both lie outside
    // the bands.
    void expectOutsideUntouched(const Picture& before) {
        for (int32_t y = 0; y < 223; ++y)
            EXPECT_EQ(std::memcmp(picture.at(256, y), before.bytes.data() + (size_t(y) * 257 + 256) * 4, 4), 0);
        EXPECT_EQ(std::memcmp(picture.at(0, 222), before.bytes.data() + size_t(222) * 257 * 4, 257 * 4), 0);
    }

    zund::Tarzic33* filter = nullptr;
    Picture picture{257, 223};
};

// Kind 2 with every gain at 0.5 halves all four bytes with integer division. The samples cover
// first, middle and last cells.
TEST_P(TarzicBands, KindTwoGainOfHalfHalvesEachByte) {
    const Picture before = picture;
    for (float& g : filter->cellGain) g = 0.5f;
    filter->applyBands(picture.data(), 2, 0, GetParam());
    for (int32_t y : {0, 100, 221})
        for (int32_t x : {0, 127, 255}) {
            const uint8_t* was = before.bytes.data() + (size_t(y) * 257 + size_t(x)) * 4;
            for (int c = 0; c < 4; ++c) EXPECT_EQ(picture.at(x, y)[c], was[c] / 2) << x << "," << y;
        }
    expectOutsideUntouched(before);
}

TEST_P(TarzicBands, KindOneOffsetsSaturate) {
    for (const float offset : {300.0f, -300.0f, 60.0f}) {
        SCOPED_TRACE(offset);
        // Calls TearDown and SetUp itself, so each offset starts from a new filter and picture.
        TearDown();
        SetUp();
        const Picture before = picture;
        for (auto& v : filter->cellVector) v = zund::Colour{{offset, offset, offset, offset}};
        filter->applyBands(picture.data(), 1, 0, GetParam());
        for (int32_t y : {0, 150})
            for (int32_t x : {0, 200}) {
                const uint8_t* was = before.bytes.data() + (size_t(y) * 257 + size_t(x)) * 4;
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(picture.at(x, y)[c], std::clamp(int(was[c]) + int(offset), 0, 255));
            }
        expectOutsideUntouched(before);
    }
}

TEST_P(TarzicBands, KindOneVariantsUseTheFirstCellEverywhere) {
    const Picture before = picture;
    for (auto& v : filter->cellVector) v = zund::Colour{{99.0f, 99.0f, 99.0f, 99.0f}};
    // Variant 2 of kind 1 must use cell 0 even at (250, 200), in the last cell. The offsets are
    // cut toward zero: -10.7 gives -10 and 5.9 gives +5.
    filter->cellVector[0] = zund::Colour{{-10.7f, 5.9f, 0.0f, 0.0f}};
    filter->applyBands(picture.data(), 1, 2, GetParam());
    const uint8_t* was = before.bytes.data() + (size_t(200) * 257 + 250) * 4;
    EXPECT_EQ(picture.at(250, 200)[0], was[0] - 10);
    EXPECT_EQ(picture.at(250, 200)[1], was[1] + 5);
    EXPECT_EQ(picture.at(250, 200)[2], was[2]);
    expectOutsideUntouched(before);
}

TEST_P(TarzicBands, KindThreeFactorOf64AveragesWithThePrevious) {
    const Picture before = picture;
    for (float& g : filter->cellGain) g = 0.5f;
    filter->applyBands(picture.data(), 3, 0, GetParam());
    for (int32_t y : {0, 100, 221})
        for (int32_t x : {0, 127, 255}) {
            const uint8_t* was = before.bytes.data() + (size_t(y) * 257 + size_t(x)) * 4;
            // Gain 0.5 means factor 64. With the previous RGB all 0, the expected value reduces to
            // (64 x was) >> 7, and the fourth byte comes out 0.
            for (int c = 0; c < 3; ++c) EXPECT_EQ(picture.at(x, y)[c], (64 * was[c]) >> 7) << x << "," << y;
            EXPECT_EQ(picture.at(x, y)[3], 0);
        }
    expectOutsideUntouched(before);
}

TEST_P(TarzicBands, InterpolatesBetweenCorners) {
    // Gains 0 on the left column of cells and 1 elsewhere: halfway across the first span the gain
    // is about a half.
    for (int i = 0; i < 9; ++i) filter->cellGain[i] = (i % 3 == 0) ? 0.0f : 1.0f;
    filter->applyBands(picture.data(), 2, 0, GetParam());
    EXPECT_EQ(picture.at(0, 50)[2], 0);
    EXPECT_NEAR(picture.at(64, 50)[2], 100, 1);
    EXPECT_EQ(picture.at(128, 50)[2], 200);
    EXPECT_EQ(picture.at(200, 50)[2], 200);
}

// Runs every TarzicBands test once on the vector path and once on the reference path.
INSTANTIATE_TEST_SUITE_P(BothPaths, TarzicBands, testing::Values(PixelPath::Vector, PixelPath::Reference));

} // namespace
