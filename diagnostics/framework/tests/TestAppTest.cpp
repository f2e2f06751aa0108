// TestApp in-process under a scripted event source and a fake framebuffer: the display mode, the events
// every test shares, the SELECT+START early exit on the virtual clock, and pads coming and going.
#include <gtest/gtest.h>
#include <linux/fb.h>
#include <set>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "diagnostics/framework/TestApp.h"
#include "platform/events/ScriptedEventSource.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace zund::diag {
namespace {

using platform::FakeFramebufferDevice;
using platform::kScriptEpochMicroseconds;
using platform::ScriptedEventSource;

// The framework's own behaviour, with its state in view.
class ProbeApp final : public TestApp {
public:
    using TestApp::TestApp;
    // Reads the size back from the SDL window, so the test checks what init actually created
    // rather than the stored fields.
    int windowWidth() const {
        int w = 0;
        SDL_GetWindowSize(window, &w, nullptr);
        return w;
    }
    int windowHeight() const {
        int h = 0;
        SDL_GetWindowSize(window, nullptr, &h);
        return h;
    }
    std::set<int32_t> controllerIds() const {
        std::set<int32_t> ids;
        for (const auto& entry : controllers) ids.insert(entry.first);
        return ids;
    }
    int64_t lastAttempt() const { return lastEarlyExitAttempt; }
    bool controllerAttached(int32_t id) const {
        const auto found = controllers.find(id);
        return found != controllers.end() && SDL_GameControllerGetAttached(found->second) == SDL_TRUE;
    }
};

// The screen settings the fake device returns to the FBIOGET_VSCREENINFO query: equal visible and
// virtual size, 32 bits per pixel.
fb_var_screeninfo screenInfo(uint32_t width, uint32_t height) {
    fb_var_screeninfo info{};
    info.xres = width;
    info.yres = height;
    info.xres_virtual = width;
    info.yres_virtual = height;
    info.bits_per_pixel = 32;
    return info;
}

// ScriptEnd::report ends the script by reporting rather than exiting the test process. A malformed
// script is recorded as a test failure.
std::unique_ptr<ScriptedEventSource> scripted(const std::string& script) {
    std::string error;
    auto source = platform::scriptedEventSource(script, {}, platform::ScriptEnd::report, error);
    EXPECT_NE(source, nullptr) << error;
    return source;
}

// A started ProbeApp on a 320 x 240 fake device, driven by a script; `frame` is one pass of a polling loop.
struct ScriptedProbe {
    // The fake's size is set after app is constructed but before init, which is when
    // findDisplayMode queries it.
    explicit ScriptedProbe(const std::string& script) : source(scripted(script)), app(*source, framebuffer) {
        framebuffer.setVariableInfo(screenInfo(320, 240));
        started = app.init("probe", false);
    }
    // Hands every event due now to the framework, as a polling loop's event pass does.
    void frame() {
        SDL_Event event;
        while (source->poll(&event) != 0) app.processEvent(event);
    }

    // Declared first so the fake device exists before app binds to it. app is declared last, so it
    // is destroyed first and calls beforeSdlQuit while the source still exists.
    FakeFramebufferDevice framebuffer;
    std::unique_ptr<ScriptedEventSource> source;
    ProbeApp app;
    bool started = false;
};

class TestAppTest : public ::testing::Test {
protected:
    void SetUp() override { zund::testing::useHeadlessEnvironment(); }
};

TEST_F(TestAppTest, DisplayModeComesFromTheFramebuffer) {
    enum class Device { missing, unreadable, present };
    struct Case {
        const char* name;
        Device device;
        bool useGl;
        const char* log;
        int width;
        int height;
    };
    const Case cases[] = {
        {"no device", Device::missing, false,
         "error: could not open display device\ninfo: fallback to default resolution\n"
         "info: running in 1280x720 mode\n",
         1280, 720},
        {"query fails", Device::unreadable, true,
         "error: could not retrieve frame buffer settings\ninfo: fallback to default resolution\n"
         "info: running in 1280x720 mode\n",
         1280, 720},
        {"720 x 480", Device::present, false, "info: running in 720x480 mode\n", 720, 480},
        {"720 x 480 with GL", Device::present, true, "info: running in 720x480 mode\n", 720, 480},
    };
    for (const Case& c : cases) {
        FakeFramebufferDevice framebuffer;
        framebuffer.setVariableInfo(screenInfo(720, 480));
        // The fake's open failure gives the "could not open" path; its query failure gives the
        // "could not retrieve frame buffer settings" path. In both, init still succeeds at the
        // fallback size.
        framebuffer.setOpenFails(c.device == Device::missing);
        framebuffer.setGetFails(c.device == Device::unreadable);
        // An empty script: only init runs here, and no events are played.
        auto source = scripted("");
        ProbeApp app(*source, framebuffer);
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        const bool started = app.init("probe", c.useGl);
        // init never reports a result, so nothing may appear on standard output.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.log) << c.name;
        ASSERT_TRUE(started) << c.name;
        EXPECT_EQ(app.windowWidth(), c.width) << c.name;
        EXPECT_EQ(app.windowHeight(), c.height) << c.name;
        // Zero open descriptors confirms that findDisplayMode closed the device after a query,
        // failed or not.
        EXPECT_EQ(framebuffer.openDescriptors(), 0) << c.name << ": the device is closed again";
        // Taken so the test can check that a context exists exactly when GL was asked for; once
        // taken, deleting it is the test's job.
        SDL_GLContext context = app.takeGlContext();
        EXPECT_EQ(context != nullptr, c.useGl) << c.name;
        if (context != nullptr) SDL_GL_DeleteContext(context);
    }
}

// What a polling program's loop sees: the framework's handling of each frame's events and the early-exit
// check, with the clock of each counted attempt.
struct Session {
    std::string log;     // standard error after init
    std::string output;  // standard output
    bool quit = false;
    int64_t quitAt = 0;  // microseconds since the start of the script
    std::vector<int64_t> attempts;
};

// Captures output only after init, so the display-mode lines stay out of the session log.
Session runSession(const std::string& script, int maxFrames) {
    ScriptedProbe probe(script);
    Session session;
    if (!probe.started) {
        ADD_FAILURE() << "init failed";
        return session;
    }
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Stops at the frame limit, at a reported result, or when the script has nothing left to play;
    // each pass handles events, then checks the early exit, as a program does.
    for (int frame = 0; frame < maxFrames && !probe.app.quitting() && !probe.source->ended(); ++frame) {
        probe.frame();
        // A changed lastEarlyExitAttempt marks a counted attempt; it is stored relative to the
        // script's start.
        const int64_t before = probe.app.lastAttempt();
        probe.app.checkEarlyExit();
        const int64_t attempt = probe.app.lastAttempt();
        if (attempt != before) session.attempts.push_back(attempt - kScriptEpochMicroseconds);
    }
    session.output = ::testing::internal::GetCapturedStdout();
    session.log = ::testing::internal::GetCapturedStderr();
    session.quit = probe.app.quitting();
    // The virtual clock when the loop stopped, which bounds when the quit happened.
    session.quitAt = probe.source->nowMicroseconds() - kScriptEpochMicroseconds;
    return session;
}

// SELECT+START pressed at each time (ms) for 100 ms.
std::string presses(std::initializer_list<int> times) {
    // Plugs pad 1 at 0 ms. For example, presses({200}) presses back and start at 200 ms and
    // releases both at 300 ms.
    std::string script = "@0 plug 1\n";
    for (const int at : times) {
        script += "@" + std::to_string(at) + " press 1 back\n@" + std::to_string(at) + " press 1 start\n";
        script += "@" + std::to_string(at + 100) + " release 1 back\n@" + std::to_string(at + 100) + " release 1 start\n";
    }
    return script;
}

// attemptLines({1, 1}) gives two "attempt 1" lines: a count restarted after a gap of more than 1
// s.
std::string attemptLines(std::initializer_list<int> counts) {
    std::string lines;
    for (const int count : counts) lines += "warning: triggering early exit attempt " + std::to_string(count) + "\n";
    return lines;
}

TEST_F(TestAppTest, SharedEventsAndTheEarlyExit) {
    const std::string failure = "RESULT: FIXME - unamed test: FAILURE\n";
    const std::string eventually = "warning: eventually triggered early exit\n";
    struct Case {
        const char* name;
        std::string script;
        std::string log;
        std::string output;
        bool quit;
        int64_t quitBefore;  // microseconds; 0: no bound
    };
    // Five presses 0.5 s apart are each more than 0.4 s but at most 1 s after the last, so the
    // count runs from 1 to 5. Presses 1.5 s apart restart it at 1. "start alone" never counts,
    // because both buttons are needed.
    const Case cases[] = {
        {"escape", "@0 key down Escape\n", "", failure, true, 0},
        {"window close", "@0 quit\n", "", failure, true, 0},
        {"other keys", "@0 key down Return\n@10 key down a\n", "", "", false, 0},
        {"five presses 0.5 s apart", presses({200, 700, 1200, 1700, 2200}),
         attemptLines({1, 2, 3, 4, 5}) + eventually, failure, true, 0},
        {"two presses 1.5 s apart", presses({200, 1700}), attemptLines({1, 1}), "", false, 0},
        // The press at 0.45 s comes within 0.4 s of the first attempt and does not count.
        {"a press too soon after an attempt", presses({200, 450, 700}), attemptLines({1, 2}), "", false, 0},
        {"start alone", "@0 plug 1\n@200 press 1 start\n", "", "", false, 0},
        // Held from 0.2 s: an attempt at most every 0.4 s, the fifth before 2 s.
        {"held", "@0 plug 1\n@200 press 1 back\n@200 press 1 start\n", attemptLines({1, 2, 3, 4, 5}) + eventually,
         failure, true, 2'000'000},
        // The pad visited first counts each attempt; once at five, every pad visited after it in the same
        // pass repeats the warning and the report.
        {"held on two pads", "@0 plug 1\n@0 plug 2\n@200 press 1 back\n@200 press 1 start\n@200 press 2 back\n"
         "@200 press 2 start\n",
         attemptLines({1, 2, 3, 4, 5}) + eventually + eventually, failure + failure, true, 2'000'000},
    };
    for (const Case& c : cases) {
        // 600 frames are enough for the held cases to reach five attempts before the script ends.
        const Session session = runSession(c.script, 600);
        EXPECT_EQ(session.log, c.log) << c.name;
        EXPECT_EQ(session.output, c.output) << c.name;
        EXPECT_EQ(session.quit, c.quit) << c.name;
        if (c.quitBefore != 0) {
            EXPECT_LT(session.quitAt, c.quitBefore) << c.name;
        }
        // In every case, consecutive counted attempts must be more than 0.4 s apart on the virtual
        // clock.
        for (std::size_t i = 1; i < session.attempts.size(); ++i) {
            EXPECT_GT(session.attempts[i] - session.attempts[i - 1], 400'000) << c.name << " attempt " << i + 1;
        }
    }
}

// The pad is unplugged and plugged back in; the test expects it to be reopened under an instance
// id different from its first one.
TEST_F(TestAppTest, ReplugReopensUnderTheNewInstanceId) {
    ScriptedProbe probe("@0 plug 1\n@100 unplug 1\n@200 plug 1\n");
    ASSERT_TRUE(probe.started);
    ::testing::internal::CaptureStderr();
    // Starts with the empty set, so each change is appended once: expected {}, then {first id},
    // then {}, then {new id}, four entries in all.
    std::vector<std::set<int32_t>> seen = {{}};
    for (int frame = 0; frame < 30; ++frame) {
        probe.frame();
        if (probe.app.controllerIds() != seen.back()) seen.push_back(probe.app.controllerIds());
    }
    // An empty log means the unplug found its id open, and both plugs opened without error.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(seen.size(), 4u);
    ASSERT_EQ(seen[1].size(), 1u);
    EXPECT_TRUE(seen[2].empty());
    ASSERT_EQ(seen[3].size(), 1u);
    const int32_t reopened = *seen[3].begin();
    EXPECT_NE(reopened, *seen[1].begin());
    EXPECT_TRUE(probe.app.controllerAttached(reopened));
}

// 4711 goes through processEvent and 4712 through controllerRemoved directly; neither was ever
// opened. Device index 99 has no pad behind it.
TEST_F(TestAppTest, PadsThatCannotBeOpenedOrWereNotOpenAreLogged) {
    ScriptedProbe probe("@0 plug 1\n");
    ASSERT_TRUE(probe.started);
    probe.frame();
    ProbeApp& app = probe.app;
    const std::set<int32_t> open = app.controllerIds();
    ASSERT_EQ(open.size(), 1u);

    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 4711;
    ::testing::internal::CaptureStderr();
    app.processEvent(removed);
    app.controllerRemoved(4712);
    app.controllerAdded(99);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "error: controller id:4711 was not open\nerror: controller id:4712 was not open\n"
              "error: failed opening controller device index:99\n");
    // None of the failures changes the open pads or ends the test.
    EXPECT_EQ(app.controllerIds(), open);
    EXPECT_FALSE(app.quitting());
}

} // namespace
} // namespace zund::diag
