// StressApp in-process under scripted keys and pads: its text read back through the recording blitter
// (the noise lies below the header lines), the statistics line and the input rules.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/src/stresstest/tests/TestCpuHogRoot.h"
#include "diagnostics/stressprobe/StressApp.h"
#include "diagnostics/text/tests/RecordingBlitter.h"
#include "platform/events/ScriptedEventSource.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace zund::diag::testing {
namespace {

// The noise starts at y 105: the runs above are the header.
constexpr int kNoiseTop = 105;

struct StressRun {
    std::vector<std::vector<TextRun>> headers;  // each frame's
    std::string output;
    bool quit = false;
};

// A StressApp in a 1280 x 720 window, with the test CPU load under TAMSEL_ROOT, run until the
// quit flag or `frames` frames.
StressRun runStressApp(const std::string& script, int frames) {
    zund::testing::useHeadlessEnvironment();
    zund::testing::TemporaryDirectory folder;
    TestCpuHogRoot hog(TEST_CPU_HOG, folder.Path(), true);
    RootVariable root(hog.root());
    std::string error;
    auto source = platform::scriptedEventSource(script, {}, platform::ScriptEnd::report, error);
    EXPECT_NE(source, nullptr) << error;
    // No framebuffer (TAMSEL_ROOT has no device): the framework falls back to 1280 x 720.
    platform::FakeFramebufferDevice framebuffer;
    framebuffer.setOpenFails(true);
    StressRun run;
    StressApp app(*source, framebuffer);
    ::testing::internal::CaptureStderr();
    const bool ready = app.setUp();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "error: could not open display device\n"
                                                         "info: fallback to default resolution\n"
                                                         "info: running in 1280x720 mode\n");
    if (!ready) {
        ADD_FAILURE() << "set-up failed";
        return run;
    }
    RecordingBlitter recorder(app.stress.blitter);
    app.stress.text.blitter = &recorder;
    ::testing::internal::CaptureStdout();
    for (int frame = 0; frame < frames && !app.quitting(); ++frame) {
        recorder.clear();
        app.frame();
        std::vector<TextRun> header;
        for (const TextRun& textRun : recorder.runs()) {
            if (textRun.y < kNoiseTop) header.push_back(textRun);
        }
        run.headers.push_back(header);
    }
    run.output = ::testing::internal::GetCapturedStdout();
    run.quit = app.quitting();
    app.stress.text.blitter = &app.stress.blitter;
    return run;
}

TEST(StressApp, StatisticsLineShowsTheFrameJustCounted) {
    const TextRun name{0, 0, kWhite, "ZUND - Graphics stress"};
    const StressRun run = runStressApp("", 70);
    ASSERT_EQ(run.headers.size(), 70u);
    EXPECT_EQ(run.headers[0], (std::vector<TextRun>{name, {0, 42, kWhite, "Stabilizing values"},
                                                     {0, 63, kWhite, "Push A button to quit"}}));
    std::size_t crossing = 0;
    while (crossing < run.headers.size() && run.headers[crossing][1].text == "Stabilizing values") ++crossing;
    ASSERT_LT(crossing + 1, run.headers.size());
    // Tabs are four spaces of 11 pixels; "% 4d" puts a blank before the count; the line holds two line
    // feeds.
    EXPECT_EQ(run.headers[crossing],
              (std::vector<TextRun>{name, {0, 42, kWhite, "Frame rendering: 16.7ms (max: 0.0ms)"},
                                    {440, 42, kWhite, " 1000 triangles"}, {649, 42, kWhite, "hog: active"},
                                    {814, 42, kWhite, "00"}, {0, 84, kWhite, "Push A button to quit"}}));
    EXPECT_EQ(run.headers[crossing + 1],
              (std::vector<TextRun>{name, {0, 42, kWhite, "Frame rendering: 16.7ms (max: 16.7ms)"},
                                    {451, 42, kWhite, " 1000 triangles"}, {660, 42, kWhite, "hog: active"},
                                    {825, 42, kWhite, "01"}, {0, 84, kWhite, "Push A button to quit"}}));
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(run.quit);
}

TEST(StressApp, ConfirmIsSuccessAndOnlyTheFrameworkFails) {
    const std::string success = "RESULT: ZUND - Graphics stress: SUCCESS\n";
    const std::string failure = "RESULT: ZUND - Graphics stress: FAILURE\n";
    struct Case {
        const char* name;
        std::string script;
        std::string output;
    };
    const Case cases[] = {
        {"pad A", "@0 plug 1\n@100 press 1 a\n", success},
        {"Return", "@50 key down Return\n", success},
        {"Space", "@50 key down Space\n", success},
        {"Escape", "@50 key down Escape\n", failure},
        {"other buttons and keys do nothing", "@0 plug 1\n@100 press 1 b\n@150 key down Down\n@200 key down a\n", ""},
    };
    for (const Case& c : cases) {
        const StressRun run = runStressApp(c.script, 30);
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_EQ(run.quit, !c.output.empty()) << c.name;
    }
}

} // namespace
} // namespace zund::diag::testing
