// MenuApp in-process under scripted keys and pads: the screen presented after each event (read back as
// text through the recording blitter), the selection at both ends, and the version line.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/fb.h>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/diagmenu/MenuApp.h"
#include "diagnostics/framework/tests/PresentWatchingSource.h"
#include "diagnostics/text/tests/RecordingBlitter.h"
#include "platform/display/DisplayDriver.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace zund::diag::testing {
namespace {

// The built-in font is 11 pixels wide and 21 high a line; labels start after "-> ".
constexpr int kLabelX = 33;
constexpr int kLineHeight = 21;

const char* const kLabels[kMenuEntryCount] = {
    "HALLVEX - Set",
    "HALLVEX - QR Display",
    "HALLVEX - MB",
    "HALLVEX - Highload",
    "HALLVEX - Controller TRQ",
    "HALLVEX - Controller ORBX/KMRD",
    "HALLVEX - Detect - Key - Test",
    "ZUND - Graphics",
    "ZUND - Stress",
    "ZUND - Audio",
    "ZUND - Controller",
    "ZUND - Controller (Background stress)",
    "ZUND - Keyboard",
    "ZUND - Input Lag - SDL",
    "ZUND - Input Lag - EGL",
    "ZUND - Input Lag - fbdev",
    "ZUND - automatic resolution mode",
    "ZUND - 720p mode",
    "ZUND - 480p mode",
    "ZUND - 720p mode downscaled to 480p",
    "ZUND - 480p mode upscaled to 720p",
    "Reboot",
    "Quit",
};

struct MenuRun {
    std::vector<std::vector<TextRun>> screens;
    std::vector<int32_t> selections;  // at each present
    std::string output;
    std::string log;
};

// Passes until the quit flag, or until waiting fails. `root` is TAMSEL_ROOT while it runs when not empty.
MenuRun runMenuApp(const std::string& script, const std::string& root = {}) {
    zund::testing::useHeadlessEnvironment();
    if (!root.empty()) setenv("TAMSEL_ROOT", root.c_str(), 1);
    MenuRun run;
    RecordingBlitter* recorder = nullptr;
    const MenuApp* watched = nullptr;
    auto source = watchPresents(script, [&] {
        if (recorder == nullptr) return;
        run.screens.push_back(recorder->runs());
        run.selections.push_back(watched->selected);
        recorder->clear();
    });
    platform::FakeFramebufferDevice framebuffer;
    fb_var_screeninfo info{};
    info.xres = 1280;
    info.yres = 720;
    framebuffer.setVariableInfo(info);
    framebuffer.setBackingFile("/dev/null");
    platform::FakeDisplayDriver displayDriver;
    MenuApp app(*source, framebuffer, displayDriver);
    ::testing::internal::CaptureStderr();
    const bool ready = app.setUp();
    const std::string setUpLog = ::testing::internal::GetCapturedStderr();
    if (!root.empty()) unsetenv("TAMSEL_ROOT");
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
    recorder = nullptr;
    app.text.blitter = &app.blitter;
    EXPECT_TRUE(app.quitting());
    EXPECT_TRUE(displayDriver.calls().empty());
    return run;
}

// The whole screen: the title, the version line when there is one, then the 23 entries with the marker
// before the selected one.
std::vector<TextRun> menuScreen(int32_t selected, const std::string& version = {}) {
    std::vector<TextRun> screen = {{0, 0, kWhite, "TAMSEL - Production test menu"}};
    int y = 3 * kLineHeight;
    if (!version.empty()) {
        screen.push_back({0, y, kWhite, "System version: " + version});
        y += 2 * kLineHeight;
    }
    for (int32_t i = 0; i < kMenuEntryCount; ++i, y += kLineHeight) {
        if (i == selected) {
            screen.push_back({0, y, kWhite, "-> "});
            screen.push_back({kLabelX, y, kGreen, kLabels[i]});
        } else {
            screen.push_back({kLabelX, y, kWhite, kLabels[i]});
        }
    }
    return screen;
}

std::string repeated(const std::string& step, int count) {
    std::string script;
    for (int i = 0; i < count; ++i) script += step;
    return script;
}

// The selection at each present, runs of one value taken as one: the window's own events at start and a
// pad's joystick events draw the screen too.
std::vector<int32_t> selectionChanges(const std::vector<int32_t>& selections) {
    std::vector<int32_t> changes;
    for (int32_t selection : selections) {
        if (changes.empty() || changes.back() != selection) changes.push_back(selection);
    }
    return changes;
}

TEST(MenuApp, TheSelectionMovesAndStopsAtBothEnds) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<int32_t> changes;
    };
    std::vector<int32_t> downToLast;
    for (int32_t i = 0; i < kMenuEntryCount; ++i) downToLast.push_back(i);
    const Case cases[] = {
        {"Up at the first entry", "@100 key down Up\n", {0}},
        {"Down past the last entry", repeated("+50 key down Down\n", 25), downToLast},
        {"Down past the last entry, then Up", repeated("+50 key down Down\n", 25) + "+50 key down Up\n",
         [&] {
             std::vector<int32_t> changes = downToLast;
             changes.push_back(21);
             return changes;
         }()},
        {"keys", "@100 key down Down\n+50 key down Down\n+50 key down Up\n+50 key up Up\n", {0, 1, 2, 1}},
        // Other buttons do nothing.
        {"d-pad", "@100 plug 1\n+50 press 1 dpdown\n+50 release 1 dpdown\n+50 press 1 dpdown\n+50 release 1 dpdown\n"
                  "+50 press 1 dpup\n+50 release 1 dpup\n+50 press 1 b\n+50 release 1 b\n+50 press 1 start\n",
         {0, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        const MenuRun run = runMenuApp(c.script);
        EXPECT_EQ(selectionChanges(run.selections), c.changes) << c.name;
        ASSERT_FALSE(run.screens.empty()) << c.name;
        EXPECT_EQ(run.screens.back(), menuScreen(c.changes.back())) << c.name;
        // No result line, and nothing started.
        EXPECT_EQ(run.output, "") << c.name;
        EXPECT_EQ(run.log, "") << c.name;
    }
}

TEST(MenuApp, TheVersionLineOnlyWithTheVersionFile) {
    zund::testing::TemporaryDirectory root;
    const MenuRun without = runMenuApp("@100 key down Down\n", root.Path().string());
    ASSERT_FALSE(without.screens.empty());
    EXPECT_EQ(without.screens.back(), menuScreen(1));

    std::filesystem::create_directories(root.Path() / "etc" / "tamsel");
    std::ofstream(root.Path() / "etc" / "tamsel" / "VERSION") << "2024.06-r3";
    const MenuRun with = runMenuApp("@100 key down Down\n", root.Path().string());
    ASSERT_FALSE(with.screens.empty());
    EXPECT_EQ(with.screens.back(), menuScreen(1, "2024.06-r3"));

    // A folder in the file's place is no version.
    std::filesystem::remove(root.Path() / "etc" / "tamsel" / "VERSION");
    std::filesystem::create_directories(root.Path() / "etc" / "tamsel" / "VERSION");
    const MenuRun folder = runMenuApp("@100 key down Down\n", root.Path().string());
    ASSERT_FALSE(folder.screens.empty());
    EXPECT_EQ(folder.screens.back(), menuScreen(1));
}

} // namespace
} // namespace zund::diag::testing
