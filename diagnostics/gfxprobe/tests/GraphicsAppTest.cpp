// GraphicsApp in-process under scripted keys and pads: its screen read back as text through the recording
// blitter, and the answer rules.
#include <GLES2/gl2.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <linux/fb.h>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "diagnostics/gfxprobe/GraphicsApp.h"
#include "diagnostics/text/tests/RecordingBlitter.h"
#include "platform/events/ScriptedEventSource.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace zund::diag::testing {
namespace {

// A GraphicsApp on a fake framebuffer of the given size, driven by a script.
struct ScriptedGraphicsApp {
    ScriptedGraphicsApp(const std::string& script, uint32_t width, uint32_t height) {
        zund::testing::useHeadlessEnvironment();
        std::string error;
        source = platform::scriptedEventSource(script, {}, platform::ScriptEnd::report, error);
        EXPECT_NE(source, nullptr) << error;
        fb_var_screeninfo info{};
        info.xres = width;
        info.yres = height;
        framebuffer.setVariableInfo(info);
        app = std::make_unique<GraphicsApp>(*source, framebuffer);
    }

    std::unique_ptr<platform::ScriptedEventSource> source;
    platform::FakeFramebufferDevice framebuffer;
    std::unique_ptr<GraphicsApp> app;
};

struct AppRun {
    std::vector<TextRun> lastScreen;
    std::string output;
    bool quit = false;
};

// Frames until the quit flag or `frames` frames; the text of the last frame drawn.
AppRun runGraphicsApp(const std::string& script, int frames) {
    ScriptedGraphicsApp scripted(script, 640, 360);
    GraphicsApp& app = *scripted.app;
    AppRun run;
    ::testing::internal::CaptureStderr();
    const bool ready = app.setUp();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "info: running in 640x360 mode\n");
    if (!ready) {
        ADD_FAILURE() << "set-up failed";
        return run;
    }
    RecordingBlitter recorder(app.blitter);
    app.text.blitter = &recorder;
    ::testing::internal::CaptureStdout();
    for (int frame = 0; frame < frames && !app.quitting(); ++frame) {
        recorder.clear();
        app.frame();
    }
    run.output = ::testing::internal::GetCapturedStdout();
    run.lastScreen = recorder.runs();
    run.quit = app.quitting();
    app.text.blitter = &app.blitter;
    return run;
}

TEST(GraphicsApp, ScreenShowsTheQuestionAndTheChosenAnswer) {
    const TextRun name{0, 0, kWhite, "ZUND - Graphics test"};
    const TextRun stabilizing{0, 42, kWhite, "Stabilizing values"};
    struct Case {
        const char* name;
        std::string script;
        int frames;
        std::vector<TextRun> screen;
    };
    const Case cases[] = {
        {"No at start", "", 3,
         {name, stabilizing, {0, 63, kWhite, "Do you see a colored triangle on screen ?"},
          {33, 84, kWhite, "Yes"}, {0, 105, kWhite, "-> "}, {33, 105, kGreen, "No"}}},
        {"Yes after up", "@0 key down Up\n", 3,
         {name, stabilizing, {0, 63, kWhite, "Do you see a colored triangle on screen ?"},
          {0, 84, kWhite, "-> "}, {33, 84, kGreen, "Yes"}, {33, 105, kWhite, "No"}}},
        {"Yes after d-pad up", "@0 plug 1\n@100 press 1 dpup\n", 10,
         {name, stabilizing, {0, 63, kWhite, "Do you see a colored triangle on screen ?"},
          {0, 84, kWhite, "-> "}, {33, 84, kGreen, "Yes"}, {33, 105, kWhite, "No"}}},
        // The statistics line holds two line feeds, so the answers move down a line once it shows.
        {"statistics after the first second", "", 61,
         {name, {0, 42, kWhite, "Frame rendering: 16.7ms (max: 16.7ms)"}, {451, 42, kWhite, "00"},
          {0, 84, kWhite, "Do you see a colored triangle on screen ?"}, {33, 105, kWhite, "Yes"},
          {0, 126, kWhite, "-> "}, {33, 126, kGreen, "No"}}},
    };
    for (const Case& c : cases) {
        const AppRun run = runGraphicsApp(c.script, c.frames);
        EXPECT_EQ(run.lastScreen, c.screen) << c.name;
        EXPECT_FALSE(run.quit) << c.name;
    }
}

TEST(GraphicsApp, AnswerBecomesTheResultLine) {
    const std::string success = "RESULT: ZUND - Graphics test: SUCCESS\n";
    const std::string failure = "RESULT: ZUND - Graphics test: FAILURE\n";
    struct Case {
        const char* name;
        std::string script;
        std::string output;
    };
    const Case cases[] = {
        {"A at once", "@0 plug 1\n@100 press 1 a\n", failure},
        {"d-pad up, A", "@0 plug 1\n@100 press 1 dpup\n@200 press 1 a\n", success},
        {"Up, Return", "@0 key down Up\n@50 key down Return\n", success},
        {"Up, Down, Space", "@0 key down Up\n@50 key down Down\n@100 key down Space\n", failure},
        {"Escape", "@0 key down Up\n@50 key down Escape\n", failure},
        // Both in one frame: each report writes its line; the loop ends after the frame.
        {"two reports in a frame", "@0 key down Up\n@0 key down Return\n@0 key down Space\n", success + success},
    };
    for (const Case& c : cases) {
        const AppRun run = runGraphicsApp(c.script, 120);
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_TRUE(run.quit) << c.name;
    }
}

// A GL fault is logged with the call site and the drawing goes on: the factory board test counts these
// lines, and relies on the program drawing until it is answered or killed.
TEST(GraphicsApp, GlErrorMidFrameIsLoggedAndTheLoopGoesOn) {
    ScriptedGraphicsApp scripted("", 320, 240);
    GraphicsApp& app = *scripted.app;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(app.setUp());
    app.frame();
    glEnable(GLenum(0x7FFF));  // a fault left pending by a call of the frame
    RecordingBlitter recorder(app.blitter);
    app.text.blitter = &recorder;
    app.frame();
    app.frame();
    app.text.blitter = &app.blitter;
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("info: running in 320x240 mode\nerror: gl operation failed (glerr:0x00000500 line:"),
              std::string::npos) << log;
    EXPECT_NE(log.find(" file:graphics)\n"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "one fault, one line: " << log;
    EXPECT_FALSE(app.quitting());
    EXPECT_EQ(recorder.batches().size(), 2u) << "both frames drew their text";
}

} // namespace
} // namespace zund::diag::testing
