// Configuration of the flash filter: geometry, spans, weights, rescaling, modes and refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emulator/video/flash/Tarzic.h"
#include "emulator/video/flash/tests/Clips.h"

namespace {

// Picks the create function from C at compile time. The destructor destroys the filter, so it is
// freed even when an ASSERT leaves the test early.
template <int C, int R> struct FilterHolder {
    zund::Tarzic<C, R>* filter;
    FilterHolder() {
        if constexpr (C == 3)
            filter = zund::createTarzic33();
        else
            filter = zund::createTarzic55();
    }
    ~FilterHolder() { zund::destroyTarzic(filter); }
};

struct GeometryCase {
    int32_t width, height, stride, border;
    int32_t activeRows;
    float areaFraction;
    uint32_t previousBytes;
};

TEST(TarzicConfigure, GeometryTable) {
    // Border 16 leaves 224 - 32 = 192 active rows. The area fraction is (1/3) / (1 - 2 x border /
    // activeRows) = (1/3) / (5/6) = 0.4. The last column only checks that height x stride x 4
    // equals the listed byte count.
    const GeometryCase cases[] = {
        {256, 224, 256, 0, 224, 1.0f / 3.0f, 229376},
        {256, 224, 256, 16, 192, 0.4f, 229376},
        {512, 224, 512, 14, 196, (1.0f / 3.0f) / (1.0f - 28.0f / 196.0f), 458752},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " border " << c.border);
        FilterHolder<3, 3> small;
        FilterHolder<5, 5> large;
        ASSERT_TRUE(small.filter->Configure(c.width, c.height, c.stride, c.border));
        ASSERT_TRUE(large.filter->Configure(c.width, c.height, c.stride, c.border));
        EXPECT_EQ(small.filter->activeRows, c.activeRows);
        EXPECT_EQ(small.filter->fixRows, c.activeRows);
        EXPECT_FLOAT_EQ(small.filter->areaFraction, c.areaFraction);
        EXPECT_FLOAT_EQ(large.filter->areaFraction, c.areaFraction);
        // rowToGrid is (cells per side - 1) / (activeRows - 1), so it is 2 for 3 x 3 and 4 for 5 x
        // 5.
        EXPECT_EQ(small.filter->rowToGrid, 2.0f / float(c.activeRows - 1));
        EXPECT_EQ(large.filter->rowToGrid, 4.0f / float(c.activeRows - 1));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(small.filter->previousPicture) % 16, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(small.filter) % 16, 0u);
        EXPECT_EQ(uint32_t(c.height * c.stride * 4), c.previousBytes);
        EXPECT_EQ(small.filter->snapshotCountdown, -1);
        for (float gain : small.filter->cellGain) EXPECT_EQ(gain, 1.0f);
    }
}

TEST(TarzicConfigure, SecondConfigureRescalesAgain) {
    FilterHolder<3, 3> small;
    ASSERT_TRUE(small.filter->Configure(256, 224, 256, 16));
    EXPECT_FLOAT_EQ(small.filter->areaFraction, 0.4f);
    // Configure applies the border rescale again to the stored fraction: 0.4 / (5/6) = 0.48.
    ASSERT_TRUE(small.filter->Configure(256, 224, 256, 16));
    EXPECT_FLOAT_EQ(small.filter->areaFraction, 0.48f);
}

TEST(TarzicConfigure, SpansAndWeights) {
    FilterHolder<3, 3> small;
    FilterHolder<5, 5> large;
    ASSERT_TRUE(small.filter->Configure(256, 224, 256, 0));
    ASSERT_TRUE(large.filter->Configure(256, 224, 256, 0));
    ASSERT_EQ(small.filter->spanCount, 3);
    // On 256 columns the 3 x 3 spans are a quarter, a half and a quarter, and the 5 x 5 spans are
    // eighths and quarters.
    EXPECT_EQ(std::vector<int32_t>(small.filter->spanLength, small.filter->spanLength + 3),
              (std::vector<int32_t>{64, 128, 64}));
    ASSERT_EQ(large.filter->spanCount, 5);
    EXPECT_EQ(std::vector<int32_t>(large.filter->spanLength, large.filter->spanLength + 5),
              (std::vector<int32_t>{32, 64, 64, 64, 32}));
    // The weights are the outer product of 1, 2, 1, totalling 16. The large grid uses 1, 2, 2, 2,
    // 1, totalling 8 x 8 = 64. Cell 6 is row 1, column 1 (2 x 2 = 4), and cell 5 is row 1, column
    // 0 (2 x 1 = 2).
    EXPECT_EQ(std::vector<int32_t>(small.filter->cellWeight, small.filter->cellWeight + 9),
              (std::vector<int32_t>{1, 2, 1, 2, 4, 2, 1, 2, 1}));
    EXPECT_EQ(small.filter->weightTotal, 16);
    EXPECT_EQ(large.filter->weightTotal, 64);
    EXPECT_EQ(large.filter->cellWeight[0], 1);
    EXPECT_EQ(large.filter->cellWeight[6], 4);
    EXPECT_EQ(large.filter->cellWeight[5], 2);

    FilterHolder<3, 3> wide;
    ASSERT_TRUE(wide.filter->Configure(512, 224, 512, 0));
    EXPECT_EQ(std::vector<int32_t>(wide.filter->spanLength, wide.filter->spanLength + 3),
              (std::vector<int32_t>{128, 256, 128}));
}

TEST(TarzicConfigure, RefusesShortGeometryAndKeepsTheOldOne) {
    FilterHolder<3, 3> small;
    ASSERT_TRUE(small.filter->Configure(256, 224, 256, 0));
    uint8_t* previous = small.filter->previousPicture;
    // All three refusals must leave the old buffer and row count in place. A height of 2 is
    // accepted, since it gives two active rows.
    EXPECT_FALSE(small.filter->Configure(256, 1, 256, 0));
    EXPECT_FALSE(small.filter->Configure(256, 224, 256, 112));  // 0 active rows
    EXPECT_FALSE(small.filter->Configure(256, 224, 128, 0));    // rows narrower than the grid
    EXPECT_EQ(small.filter->previousPicture, previous);
    EXPECT_EQ(small.filter->activeRows, 224);
    EXPECT_TRUE(small.filter->Configure(256, 2, 256, 0));
}

TEST(TarzicConfigure, SnapshotSetsTheCountdownTo132) {
    FilterHolder<3, 3> small;
    ASSERT_TRUE(small.filter->Configure(256, 224, 256, 0));
    flashtest::Picture still(256, 224);
    still.fill(90, 90, 90);
    small.filter->ProcessFrame(still.data());
    EXPECT_EQ(small.filter->snapshotCountdown, 132);
    // Cell 4 is the centre of the 3 x 3 grid. ((90 x 90 x 128) >> 8) / 128 = 4050 / 128, about
    // 31.64.
    EXPECT_FLOAT_EQ(small.filter->snapshot[4].v[1], float((90 * 90 * 128) >> 8) / 128.0f);
}

struct ModeCase {
    uint32_t mode;
    int32_t firstStage, pass1Kind, pass2Variant, pass2Kind;
    float level, gainMin;
    uint8_t requireLumChange, requireRedArea;
    int32_t decisionSlot;
};

TEST(TarzicConfigure, ModeTable) {
    // Per mode: the expected first stage, the kinds and variants of both passes, the level, the
    // gain floor, the two requirement flags and the decision slot. pass1.variant is 0 in every
    // row.
    const ModeCase cases[] = {
        {0, 0, 1, 0, 1, 255.0f, 0.0f, 1, 1, 0},
        {1, 0, 0, 2, 3, 1.0f, 0.1f, 0, 0, 0},
        {2, 2, 0, 1, 1, 0.0f, 0.0f, 1, 0, 1},
        {3, 2, 0, 0, 2, 255.0f, 0.0f, 1, 0, 0},
        {4, 2, 0, 0, 2, 255.0f, 0.0f, 1, 0, 0},  // other values keep the construction's mode 3
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        FilterHolder<5, 5> large;
        large.filter->SetMode(c.mode);
        EXPECT_EQ(large.filter->firstStage, c.firstStage);
        EXPECT_EQ(large.filter->pass1.variant, 0);
        EXPECT_EQ(large.filter->pass1.kind, c.pass1Kind);
        EXPECT_EQ(large.filter->pass2.variant, c.pass2Variant);
        EXPECT_EQ(large.filter->pass2.kind, c.pass2Kind);
        EXPECT_EQ(large.filter->pass2.level, c.level);
        EXPECT_EQ(large.filter->gainMin, c.gainMin);
        EXPECT_EQ(large.filter->requireLumChange, c.requireLumChange);
        EXPECT_EQ(large.filter->requireRedArea, c.requireRedArea);
        EXPECT_EQ(large.filter->decisionSlot, c.decisionSlot);
    }
}

} // namespace
