// InputLagApp in-process under scripted keys and pads, with a recorder in place of the LEDs: what each
// frame switched and presented, in order.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <linux/fb.h>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "diagnostics/framework/tests/PresentWatchingSource.h"
#include "diagnostics/lagprobe/InputLagApp.h"
#include "diagnostics/lagprobe/tests/RecordingLeds.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace zund::diag::testing {
namespace {

constexpr int kLagScreenWidth = 320;
constexpr int kLagScreenHeight = 180;

// The bottom-right pixel of the frame being drawn: background, away from the text and the square.
bool cornerIsRed() {
    uint8_t pixel[4] = {};
    glReadPixels(kLagScreenWidth - 1, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 0;
}

// A script step's time that lands it in the events of frame `frame` (the virtual clock moves one 60 Hz
// frame per frame).
std::string atFrame(int frame) {
    return "@" + std::to_string(int64_t(frame) * platform::kScriptFrameMicroseconds / 1000);
}

struct LagRun {
    // "N: entry, entry..." for each frame N that did more than present a grey frame.
    std::vector<std::string> frames;
    std::string log;  // standard error after the set-up
    std::string output;
};

LagRun runInputLagApp(const std::string& script, int frames) {
    zund::testing::useHeadlessEnvironment();
    std::vector<std::string> entries;
    // Switching LED 0 on over a screen that is already red means the frame's clear came first.
    RecordingLeds leds(entries, [](int32_t index, bool on) {
        return index == 0 && on && cornerIsRed() ? std::string(" after the clear") : std::string();
    });
    auto source = watchPresents(script, [&] { entries.push_back(cornerIsRed() ? "red frame" : "grey frame"); });
    platform::FakeFramebufferDevice framebuffer;
    fb_var_screeninfo info{};
    info.xres = kLagScreenWidth;
    info.yres = kLagScreenHeight;
    framebuffer.setVariableInfo(info);
    InputLagApp app(*source, framebuffer, leds);
    LagRun run;
    ::testing::internal::CaptureStderr();
    const bool ready = app.setUp();
    const std::string setUpLog = ::testing::internal::GetCapturedStderr();
    if (!ready) {
        ADD_FAILURE() << "set-up failed: " << setUpLog;
        return run;
    }
    EXPECT_TRUE(entries.empty()) << "the set-up touches no LED";
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    for (int frame = 0; frame < frames && !app.quitting(); ++frame) {
        entries.clear();
        app.frame();
        if (entries != std::vector<std::string>{"grey frame"}) run.frames.push_back(frameLine(frame, entries));
    }
    run.output = ::testing::internal::GetCapturedStdout();
    run.log = ::testing::internal::GetCapturedStderr();
    return run;
}

TEST(InputLagApp, PressesLightTheLedsAroundOneRedFrameEach) {
    const std::string lit = ": LED 0 on, red frame, LED 1 on";
    const std::string dark = ": LED 0 off, LED 1 off, grey frame";
    struct Case {
        const char* name;
        std::string script;
        int frames;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"idle", "", 60, {}},
        {"Space", atFrame(6) + " key down Space\n", 60, {"6" + lit, "37" + dark}},
        {"A on a pad", "@0 plug 1\n" + atFrame(6) + " press 1 a\n", 60, {"6" + lit, "37" + dark}},
        {"other keys and buttons", "@0 plug 1\n" + atFrame(6) + " press 1 x\n" + atFrame(6) + " key down a\n" +
                                       atFrame(7) + " key down Up\n" + atFrame(8) + " press 1 y\n", 60, {}},
        // The second press restarts the count: dark 31 frames after it.
        {"a second press 10 frames later", atFrame(6) + " key down Space\n" + atFrame(16) + " key down Space\n", 60,
         {"6" + lit, "16" + lit, "47" + dark}},
        {"a key and a button in one frame",
         "@0 plug 1\n" + atFrame(6) + " key down Space\n" + atFrame(6) + " press 1 a\n", 60, {"6" + lit, "37" + dark}},
        {"held Space repeating",
         atFrame(6) + " key down Space\n" + atFrame(9) + " key down Space\n" + atFrame(12) + " key down Space\n", 60,
         {"6" + lit, "9" + lit, "12" + lit, "43" + dark}},
    };
    for (const Case& c : cases) {
        const LagRun run = runInputLagApp(c.script, c.frames);
        EXPECT_EQ(run.frames, c.expected) << c.name;
        EXPECT_EQ(run.log, "") << c.name << ": no GL error";
        EXPECT_EQ(run.output, "") << c.name;
    }
}

} // namespace
} // namespace zund::diag::testing
