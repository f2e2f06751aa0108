// Printing and flushing allocate nothing: the queues are allocated once. A counting global operator new
// watches a frame of text through each blitter, including a queue drawn early when full.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "base/tests/AllocationCounter.h"
#include "diagnostics/text/FontBlitterGL.h"
#include "diagnostics/text/FontBlitterSDL.h"
#include "diagnostics/text/TextWriter.h"
#include "diagnostics/text/tests/HeadlessWindow.h"

namespace zund::diag::testing {
namespace {

// 580 glyphs in ten lines: the queue is drawn once when full and once at the flush.
void printFrame(TextWriter& writer, FontBlitter& blitter) {
    const uint8_t white[3] = {255, 255, 255}, green[3] = {128, 255, 0};
    writer.cursorX = 0;
    writer.cursorY = 0;
    for (int line = 0; line < 10; ++line) {
        blitter.setColor(line % 2 == 0 ? white : green);
        writer.print("%02d %s %8.3f\n", line, "Frame rendering: 16.7ms (max: 16.7ms) abcdefg", 1.5 * line);
    }
    blitter.flush();
}

// The allocations of the second frame; the first one lets the driver set up what it keeps.
uint64_t allocationsOfAFrame(TextWriter& writer, FontBlitter& blitter) {
    printFrame(writer, blitter);
    const uint64_t before = zund::testing::allocationCount();
    printFrame(writer, blitter);
    return zund::testing::allocationCount() - before;
}

TEST(TextAllocation, PrintingAndFlushingAllocateNothing) {
    {
        HeadlessWindow screen(WindowKind::renderer, 640, 240);
        ASSERT_EQ(screen.error(), "");
        FontBlitterSDL blitter;
        TextWriter writer(&blitter);
        ASSERT_TRUE(writer.setup(screen.renderer, 640, 240));
        EXPECT_EQ(allocationsOfAFrame(writer, blitter), 0u) << "SDL blitter";
    }
    {
        HeadlessWindow screen(WindowKind::gl, 640, 240);
        ASSERT_EQ(screen.error(), "");
        FontBlitterGL blitter;
        TextWriter writer(&blitter);
        blitter.setScreenSize(640, 240);
        ASSERT_TRUE(blitter.buildProgram());
        ASSERT_TRUE(writer.setup(nullptr, 640, 240));
        EXPECT_EQ(allocationsOfAFrame(writer, blitter), 0u) << "GL blitter";
        blitter.release();
    }
}

} // namespace
} // namespace zund::diag::testing
