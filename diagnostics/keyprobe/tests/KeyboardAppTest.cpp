// KeyboardApp in-process under scripted keys and pads: the screen presented after each event (read back
// as text through the recording blitter), the result and when it comes, and the early exit of a program
// that only wakes for events.
#include <gtest/gtest.h>
#include <linux/fb.h>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "diagnostics/framework/tests/PresentWatchingSource.h"
#include "diagnostics/keyprobe/KeyboardApp.h"
#include "diagnostics/text/tests/RecordingBlitter.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace zund::diag::testing {
namespace {

const std::string kKeySuccess = "RESULT: ZUND - Keyboard test: SUCCESS\n";
const std::string kKeyFailure = "RESULT: ZUND - Keyboard test: FAILURE\n";

fb_var_screeninfo keyScreen() {
    fb_var_screeninfo info{};
    info.xres = 640;
    info.yres = 360;
    return info;
}

// One presented screen.
struct Screen {
    std::vector<TextRun> text;
    bool resultReported = false;  // the quit flag was already set when it was presented
};

struct KeyRun {
    std::vector<Screen> screens;
    std::string output;
    std::string log;  // standard error after the set-up
    bool quit = false;
};

// Passes until the quit flag, or until waiting fails.
KeyRun runKeyboardApp(const std::string& script) {
    zund::testing::useHeadlessEnvironment();
    KeyRun run;
    RecordingBlitter* recorder = nullptr;
    const KeyboardApp* watched = nullptr;
    auto source = watchPresents(script, [&] {
        if (recorder == nullptr) return;
        run.screens.push_back({recorder->runs(), watched->quitting()});
        recorder->clear();
    });
    platform::FakeFramebufferDevice framebuffer;
    framebuffer.setVariableInfo(keyScreen());
    KeyboardApp app(*source, framebuffer);
    ::testing::internal::CaptureStderr();
    const bool ready = app.setUp();
    const std::string setUpLog = ::testing::internal::GetCapturedStderr();
    if (!ready) {
        ADD_FAILURE() << "set-up failed: " << setUpLog;
        return run;
    }
    RecordingBlitter recording(app.blitter);
    app.text.blitter = &recording;
    recorder = &recording;
    watched = &app;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    while (!app.quitting() && app.handleNextEvent()) {
    }
    run.output = ::testing::internal::GetCapturedStdout();
    run.log = ::testing::internal::GetCapturedStderr();
    run.quit = app.quitting();
    recorder = nullptr;
    app.text.blitter = &app.blitter;
    return run;
}

// The screen with the labels in these colours; touching labels of one colour read as one run.
std::vector<TextRun> keyScreenText(uint32_t powerDown, uint32_t powerUp, uint32_t reset) {
    std::vector<TextRun> screen = {{0, 0, kWhite, "ZUND - Keyboard test"},
                                   {0, 42, kWhite, "Please press the Power up, Power Down, Reset buttons"}};
    const TextRun labels[] = {{0, 84, powerDown, "[PowerDown]"}, {121, 84, powerUp, "[PowerUp]"},
                              {220, 84, reset, "[Reset]"}};
    for (const TextRun& label : labels) {
        if (screen.back().y == label.y && screen.back().rgb == label.rgb) {
            screen.back().text += label.text;
        } else {
            screen.push_back(label);
        }
    }
    return screen;
}

TEST(KeyboardApp, AllThreeKeysInAnyOrderEndWithThreeGreenLabelsThenSuccess) {
    const char* const steps[] = {"key down Power", "key up Power", "key down VolumeUp"};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : orders) {
        std::string script;
        for (int i = 0; i < 3; ++i) script += "@" + std::to_string(100 * (i + 1)) + " " + steps[order[i]] + "\n";
        const KeyRun run = runKeyboardApp(script);
        ASSERT_FALSE(run.screens.empty()) << script;
        // The screen that completed the set was presented before the result line.
        EXPECT_EQ(run.screens.back().text, keyScreenText(kGreen, kGreen, kGreen)) << script;
        EXPECT_FALSE(run.screens.back().resultReported) << script;
        // Reported in that pass: the script's closing window event is never taken.
        EXPECT_EQ(run.output, kKeySuccess) << script;
        EXPECT_EQ(run.log, "") << script;
        EXPECT_TRUE(run.quit) << script;
    }
}

// Runs that do not complete the set end with the script's closing window event (FAILURE); the screen
// before it shows what was seen.
TEST(KeyboardApp, LabelsShowWhatWasSeen) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<TextRun> lastScreen;
        std::string output;
    };
    const Case cases[] = {
        {"reset twice, power only down",
         "@100 key down VolumeUp\n@150 key up VolumeUp\n@200 key down VolumeUp\n@300 key down Power\n",
         keyScreenText(kGreen, kWhite, kGreen),
         "info: keyup   (0x40000080) VolumeUp\n" + kKeyFailure},
        {"power held: repeats set the flag again", "@100 key down Power\n@200 key down Power\n@300 key down Power\n",
         keyScreenText(kGreen, kWhite, kWhite), kKeyFailure},
        {"power up alone", "@100 key up Power\n", keyScreenText(kWhite, kGreen, kWhite), kKeyFailure},
        {"other keys are logged", "@100 key down a\n@200 key up a\n@300 key down Return\n",
         keyScreenText(kWhite, kWhite, kWhite),
         "info: keydown (0x00000061) A\ninfo: keyup   (0x00000061) A\ninfo: keydown (0x0000000d) Return\n" +
             kKeyFailure},
        {"Escape logs its key, then fails", "@100 key down Power\n@200 key down Escape\n",
         keyScreenText(kGreen, kWhite, kWhite), "info: keydown (0x0000001b) Escape\n" + kKeyFailure},
    };
    for (const Case& c : cases) {
        const KeyRun run = runKeyboardApp(c.script);
        ASSERT_FALSE(run.screens.empty()) << c.name;
        EXPECT_EQ(run.screens.back().text, c.lastScreen) << c.name;
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_TRUE(run.quit) << c.name;
    }
}

// Pad and window events wake the program as keys do: each redraws the same screen.
TEST(KeyboardApp, EveryEventRedrawsTheScreen) {
    const KeyRun run = runKeyboardApp("@100 plug 1\n@200 press 1 x\n@300 release 1 x\n@400 unplug 1\n");
    // The pad's own events alone are four; SDL's window events come on top.
    ASSERT_GE(run.screens.size(), 4u);
    for (std::size_t i = 0; i < run.screens.size(); ++i) {
        EXPECT_EQ(run.screens[i].text, keyScreenText(kWhite, kWhite, kWhite)) << "screen " << i;
    }
    EXPECT_EQ(run.output, kKeyFailure) << "the script's closing window event";
}

// The SELECT+START rule runs only when an event arrives.
TEST(KeyboardApp, EarlyExitCountsOnlyAtEvents) {
    std::string fivePresses = "@0 plug 1\n";
    for (int at = 200; at <= 2200; at += 500) {
        fivePresses += "@" + std::to_string(at) + " press 1 back\n@" + std::to_string(at) + " press 1 start\n";
        fivePresses += "@" + std::to_string(at + 100) + " release 1 back\n@" + std::to_string(at + 100) +
                       " release 1 start\n";
    }
    struct Case {
        const char* name;
        std::string script;
        std::string log;
    };
    const Case cases[] = {
        // Held for ever without another event: one attempt, then the script's closing window event.
        {"held", "@0 plug 1\n@200 press 1 back\n@200 press 1 start\n", "warning: triggering early exit attempt 1\n"},
        {"five presses 0.5 s apart", fivePresses,
         "warning: triggering early exit attempt 1\nwarning: triggering early exit attempt 2\n"
         "warning: triggering early exit attempt 3\nwarning: triggering early exit attempt 4\n"
         "warning: triggering early exit attempt 5\nwarning: eventually triggered early exit\n"},
    };
    for (const Case& c : cases) {
        const KeyRun run = runKeyboardApp(c.script);
        EXPECT_EQ(run.log, c.log) << c.name;
        EXPECT_EQ(run.output, kKeyFailure) << c.name;
        EXPECT_TRUE(run.quit) << c.name;
    }
}

// Waiting that fails ends the loop without a result and without drawing.
class NoEventSource final : public platform::EventSource {
public:
    int poll(SDL_Event*) override { return 0; }
    int wait(SDL_Event*) override { return 0; }
    int waitTimeout(SDL_Event*, int) override { return 0; }
    int64_t nowMicroseconds() override { return 0; }
};

TEST(KeyboardApp, FailedWaitEndsWithoutAResult) {
    zund::testing::useHeadlessEnvironment();
    NoEventSource source;
    platform::FakeFramebufferDevice framebuffer;
    framebuffer.setVariableInfo(keyScreen());
    KeyboardApp app(source, framebuffer);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(app.setUp());
    ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(app.handleNextEvent());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(app.quitting());
}

} // namespace
} // namespace zund::diag::testing
