// FrameStats on the virtual clock of the scripted runs (60 Hz frames), read back as the text it prints.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "diagnostics/framework/FrameStats.h"
#include "diagnostics/text/FontBlitterSDL.h"
#include "diagnostics/text/TextWriter.h"
#include "diagnostics/text/tests/HeadlessWindow.h"
#include "diagnostics/text/tests/RecordingBlitter.h"
#include "platform/events/ScriptedEventSource.h"

namespace zund::diag::testing {
namespace {

using platform::kScriptEpochMicroseconds;
using platform::kScriptFrameMicroseconds;

// One frame as a program runs it: stamp, text (with the flag the previous frame left), close.
std::string frameText(FrameStats& stats, int64_t now, TextWriter& writer, RecordingBlitter& recorder) {
    recorder.clear();
    writer.cursorX = 0;
    writer.cursorY = 0;
    stats.stamp(now);
    stats.text(writer);
    stats.closeFrame();
    std::string text;
    for (const TextRun& run : recorder.runs()) text += (text.empty() ? "" : "|") + run.text;
    return text;
}

TEST(FrameStats, StabilizesAfterTheFirstWholeSecond) {
    const std::string stabilizing = "Stabilizing values";
    struct Case {
        const char* name;
        int64_t firstFrame;                  // microseconds after construction
        std::map<int, int64_t> longFrames;  // frame number -> its frame time; others take one 60 Hz frame
        int stabilizingFrames;              // the first frames print "Stabilizing values"
        std::map<int, std::string> texts;   // frame number (from 1) -> what it prints afterwards
    };
    const Case cases[] = {
        {"steady 60 Hz",
         kScriptFrameMicroseconds,
         {},
         60,  // frame 60 (elapsed 1,000,020) stabilizes, for the next one to show
         {{61, "Frame rendering: 16.7ms (max: 16.7ms)|00"},
          {62, "Frame rendering: 16.7ms (max: 16.7ms)|01"},
          {119, "Frame rendering: 16.7ms (max: 16.7ms)|58"},
          {120, "Frame rendering: 16.7ms (max: 16.7ms)|59"},
          {121, "Frame rendering: 16.7ms (max: 16.7ms)|00"}}},
        // A slow start-up never counts as the maximum; a missed refresh does, for good.
        {"slow start, one slow frame",
         500'000,
         {{40, 33'334}},
         31,  // elapsed 1,000,010
         {{32, "Frame rendering: 16.7ms (max: 16.7ms)|00"},
          {40, "Frame rendering: 33.3ms (max: 33.3ms)|08"},
          {41, "Frame rendering: 16.7ms (max: 33.3ms)|09"},
          {200, "Frame rendering: 16.7ms (max: 33.3ms)|49"}}},
    };
    HeadlessWindow screen(WindowKind::renderer, 64, 64);
    ASSERT_EQ(screen.error(), "");
    for (const Case& c : cases) {
        FontBlitterSDL blitter;
        RecordingBlitter recorder(blitter);
        TextWriter writer(&recorder);
        ASSERT_TRUE(writer.setup(screen.renderer, 1280, 720));
        FrameStats stats(kScriptEpochMicroseconds);
        int64_t now = kScriptEpochMicroseconds + c.firstFrame;
        for (int frame = 1; frame <= c.texts.rbegin()->first; ++frame) {
            if (frame > 1) {
                const auto longFrame = c.longFrames.find(frame);
                now += longFrame != c.longFrames.end() ? longFrame->second : kScriptFrameMicroseconds;
            }
            const std::string text = frameText(stats, now, writer, recorder);
            if (const auto expected = c.texts.find(frame); expected != c.texts.end()) {
                EXPECT_EQ(text, expected->second) << c.name << ", frame " << frame;
            } else if (frame <= c.stabilizingFrames) {
                EXPECT_EQ(text, stabilizing) << c.name << ", frame " << frame;
            }
        }
    }
}

} // namespace
} // namespace zund::diag::testing
