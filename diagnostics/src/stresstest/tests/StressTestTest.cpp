// The stress load in-process: the count adaptation, the triangles and glyph noise drawn through a GL
// window and the recording blitter, and the frame update on a virtual clock.
#include <GLES2/gl2.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "diagnostics/src/stresstest/StressTest.h"
#include "diagnostics/text/tests/HeadlessWindow.h"
#include "diagnostics/text/tests/RecordingBlitter.h"
#include "platform/events/ScriptedEventSource.h"

namespace zund::diag::testing {
namespace {

struct AdaptState {
    uint32_t count, step, fastRun, patience;
    bool operator==(const AdaptState&) const = default;
};
std::ostream& operator<<(std::ostream& out, const AdaptState& s) {
    return out << "count " << s.count << " step " << s.step << " fast run " << s.fastRun << " patience " << s.patience;
}

TEST(StressTest, AdaptOneFrame) {
    struct Case {
        const char* name;
        AdaptState before;
        uint64_t frameTime;
        AdaptState after;
    };
    const Case cases[] = {
        // d = 0 at count 1; the step is 2 before the closing adjustment.
        {"count 1, slow", {1, 50, 9, 12}, 25'000, {1, 1, 0, 100}},
        {"step over the count, slow", {30, 50, 0, 100}, 25'000, {29, 2, 0, 100}},
        {"slow lowers by the step", {1000, 7, 40, 25}, 25'000, {993, 8, 0, 100}},
        {"just over 20 ms is slow", {1000, 1, 3, 50}, 20'001, {999, 2, 0, 100}},
        {"exactly 20 ms is fast", {1000, 50, 7, 12}, 20'000, {1000, 49, 8, 12}},
        {"fast, patience not yet used up", {1000, 1, 99, 100}, 16'667, {1000, 1, 100, 100}},
        {"the 101st fast frame raises", {1000, 1, 100, 100}, 16'667, {1001, 2, 0, 50}},
        {"fast past the patience raises the count", {1000, 4, 50, 50}, 16'667, {1004, 5, 0, 25}},
        {"the count stops at 10,000", {9990, 20, 0, 0}, 1'000, {10'000, 21, 0, 0}},
        {"the step stops at 50", {5000, 50, 0, 0}, 1'000, {5050, 50, 0, 0}},
        {"the step stays at 1", {5000, 1, 0, 100}, 16'667, {5000, 1, 1, 100}},
    };
    for (const Case& c : cases) {
        StressTest stress(0);
        stress.triangleCount = c.before.count;
        stress.step = c.before.step;
        stress.fastRun = c.before.fastRun;
        stress.patience = c.before.patience;
        stress.adapt(c.frameTime);
        EXPECT_EQ((AdaptState{stress.triangleCount, stress.step, stress.fastRun, stress.patience}), c.after) << c.name;
    }
}

// After a slow frame the increases wait for more than 100, 50, 25, 12, 6, 3, 1, then 0 fast frames.
TEST(StressTest, PatienceHalvesAfterEachIncrease) {
    StressTest stress(0);
    stress.adapt(25'000);
    std::vector<int> waits;
    int fastFrames = 0;
    while (waits.size() < 10) {
        const uint32_t before = stress.triangleCount;
        stress.adapt(16'667);
        ++fastFrames;
        if (stress.triangleCount != before) {
            waits.push_back(fastFrames);
            fastFrames = 0;
        }
    }
    EXPECT_EQ(waits, (std::vector<int>{101, 51, 26, 13, 7, 4, 2, 1, 1, 1}));
}

// Any run of frame times keeps the count within 1-10,000 and the step within 1-50.
TEST(StressTest, CountAndStepStayInTheirRanges) {
    StressTest stress(0);
    uint32_t seed = 12345;
    uint32_t highest = 0;
    for (int frame = 0; frame < 200'000; ++frame) {
        seed = seed * 1'103'515'245u + 12'345u;
        // Mostly fast with runs of slow frames, so the count both climbs to the cap and falls to 1.
        const bool slowPhase = (frame / 20'000) % 2 == 1;
        const uint64_t frameTime = slowPhase ? ((seed >> 16) % 4 == 0 ? 16'000 : 33'000) : ((seed >> 16) % 500 == 0 ? 40'000 : 16'000);
        stress.adapt(frameTime);
        ASSERT_GE(stress.triangleCount, 1u) << frame;
        ASSERT_LE(stress.triangleCount, 10'000u) << frame;
        ASSERT_GE(stress.step, 1u) << frame;
        ASSERT_LE(stress.step, 50u) << frame;
        highest = std::max(highest, stress.triangleCount);
    }
    EXPECT_EQ(highest, 10'000u) << "the fast phases reach the cap";
}

// The count is fixed until the first whole second after construction, then adapts each frame; the
// statistics are those of the current frame.
TEST(StressTest, UpdateAdaptsOnceStabilized) {
    const int64_t start = platform::kScriptEpochMicroseconds;
    StressTest stress(start);
    int64_t now = start;
    for (int frame = 1; frame < 60; ++frame) {
        now += platform::kScriptFrameMicroseconds;
        stress.update(now);
        ASSERT_FALSE(stress.stats.stabilized) << frame;
        ASSERT_EQ(stress.triangleCount, 1000u) << frame;
    }
    // 60 x 16,667 us crosses the first second: stabilized, counter 0, no maximum yet, no adaptation.
    now += platform::kScriptFrameMicroseconds;
    stress.update(now);
    EXPECT_TRUE(stress.stats.stabilized);
    EXPECT_EQ(stress.stats.frameCounter, 0);
    EXPECT_EQ(stress.stats.maximum, 0u);
    EXPECT_EQ(stress.fastRun, 0u);
    EXPECT_EQ(stress.step, 50u);
    now += platform::kScriptFrameMicroseconds;
    stress.update(now);
    EXPECT_EQ(stress.stats.frameCounter, 1);
    EXPECT_EQ(stress.stats.maximum, 16'667u);
    EXPECT_EQ(stress.fastRun, 1u);
    EXPECT_EQ(stress.step, 49u);
    // A missed refresh lowers the count at once.
    now += 33'333;
    stress.update(now);
    EXPECT_EQ(stress.triangleCount, 951u);
    EXPECT_EQ(stress.stats.maximum, 33'333u);
    EXPECT_FALSE(stress.loadActive) << "no load child";
}

// x = a x 2^-31 x 1.4 - 0.7 (and y from b) with one rounding for the multiply-add, s = c x 2^-31 x 0.4.
void expectedTriangle(int a, int b, int c, float corners[6]) {
    const float x = std::fma(float(a) * 0x1p-31f, 1.4f, -0.7f);
    const float y = std::fma(float(b) * 0x1p-31f, 1.4f, -0.7f);
    const float s = float(c) * 0x1p-31f * 0.4f;
    const float expected[6] = {x, y + s / 2, x - s / 2, y - s / 2, x + s / 2, y - s / 2};
    std::copy(expected, expected + 6, corners);
}

// The value of rand() after `calls` calls from seed.
int randAfter(unsigned seed, int calls) {
    std::srand(seed);
    for (int i = 0; i < calls; ++i) std::rand();
    return std::rand();
}

TEST(StressTest, DrawsThousandTrianglesAndGlyphsBeforeTheFirstSecond) {
    zund::testing::useHeadlessEnvironment();
    HeadlessWindow screen(WindowKind::gl, 1280, 720);
    ASSERT_EQ(screen.error(), "");
    ::testing::internal::CaptureStderr();
    StressTest stress(0);
    ASSERT_TRUE(stress.setUp(1280, 720));
    RecordingBlitter recorder(stress.blitter);
    stress.text.blitter = &recorder;

    std::srand(1);
    const int a = std::rand(), b = std::rand(), c = std::rand();
    std::srand(1);
    stress.drawTriangles();
    const int afterTriangles = std::rand();
    EXPECT_EQ(afterTriangles, randAfter(1, 3000)) << "three rand() calls a triangle";
    float corners[6];
    expectedTriangle(a, b, c, corners);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(stress.positions[i], corners[i]) << i;
    const float colors[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(stress.colors[i], colors[i]) << i;
    // Every corner stays within 0.9 of the centre.
    for (int i = 0; i < 6000; ++i) ASSERT_LE(std::fabs(stress.positions[i]), 0.9f) << i;

    std::srand(2);
    const int firstColumn = std::rand() % 96, firstRow = std::rand() % 26, firstCode = std::rand() % 73;
    std::srand(2);
    stress.drawNoise();
    const int afterNoise = std::rand();
    EXPECT_EQ(afterNoise, randAfter(2, 3000)) << "three rand() calls a glyph";
    const auto& glyphs = recorder.glyphs();
    ASSERT_EQ(glyphs.size(), 1000u);
    EXPECT_EQ(glyphs[0].destination.x, (firstColumn + 5) * 11);
    EXPECT_EQ(glyphs[0].destination.y, (firstRow + 5) * 21);
    EXPECT_EQ(glyphs[0].code, kNoiseCharacters[firstCode]);
    for (const RecordingBlitter::QueuedGlyph& glyph : glyphs) {
        ASSERT_GE(glyph.destination.x, 55);
        ASSERT_LE(glyph.destination.x, 1100);
        ASSERT_EQ(glyph.destination.x % 11, 0);
        ASSERT_GE(glyph.destination.y, 105);
        ASSERT_LE(glyph.destination.y, 630);
        ASSERT_EQ(glyph.destination.y % 21, 0);
        ASSERT_NE(glyph.code, '?');
        ASSERT_NE(std::strchr(kNoiseCharacters, glyph.code), nullptr) << int(glyph.code);
    }
    // Full queues of 512 are drawn on the way; the rest waits for the caller's flush.
    EXPECT_EQ(recorder.batches(), std::vector<int>{512});
    stress.text.blitter->flush();
    EXPECT_EQ(recorder.batches(), (std::vector<int>{512, 488}));
    stress.text.blitter = &stress.blitter;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no GL error";
}

} // namespace
} // namespace zund::diag::testing
