// A frame of the stress load allocates nothing: a counting global operator new watches 100 frames of
// triangles, noise, update and flush (the GL driver's own mallocs are not counted).
#include <GLES2/gl2.h>
#include <cstdlib>
#include <gtest/gtest.h>

#include "base/tests/AllocationCounter.h"
#include "base/tests/ProgramRunner.h"
#include "diagnostics/src/stresstest/StressTest.h"
#include "diagnostics/text/tests/HeadlessWindow.h"

namespace zund::diag::testing {
namespace {

void stressFrame(StressTest& stress, int64_t now) {
    glClear(GL_COLOR_BUFFER_BIT);
    stress.update(now);
    stress.drawTriangles();
    stress.drawNoise();
    stress.text.blitter->flush();
}

TEST(StressAllocation, FramesAllocateNothing) {
    zund::testing::useHeadlessEnvironment();
    HeadlessWindow screen(WindowKind::gl, 1280, 720);
    ASSERT_EQ(screen.error(), "");
    StressTest stress(0);
    ASSERT_TRUE(stress.setUp(1280, 720));
    std::srand(7);
    // Two frames let the driver set up what it keeps: the second triangle draw meets the state the text
    // left and the software driver compiles (with C++ allocations) a variant for it.
    int64_t now = 0;
    for (int frame = 0; frame < 2; ++frame) {
        now += 16'667;
        stressFrame(stress, now);
    }
    const uint64_t before = zund::testing::allocationCount();
    for (int frame = 0; frame < 100; ++frame) {
        now += 16'667;
        stressFrame(stress, now);
    }
    EXPECT_EQ(zund::testing::allocationCount() - before, 0u);
    EXPECT_GT(before, 0u) << "the counter sees the set-up's allocations";
    EXPECT_TRUE(stress.stats.stabilized) << "the frames went past the first second";
}

} // namespace
} // namespace zund::diag::testing
