#pragma once
// One run of tamsel-mcp's state machine inside the test process: a fixture configuration, a two-title
// games folder, fake menu and game programs, fake display devices, a fake power switch and power-off,
// a temporary serial marker file and a shortened clock. The machine runs on its own thread as
// `tamsel-mcp --no-daemon --config <fixture>` would; the test pushes SDL events and turns the switch.
#include <gtest/gtest.h>

#include <SDL.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeSteps.h"
#include "mcp/Mcp.h"
#include "mcp/McpPlatform.h"
#include "mcp/display/Display.h"
#include "platform/display/DisplayDriver.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace zund::tamsel::testing {

// What the machine looked like when it entered a state.
struct Visit {
    int32_t state;
    int32_t returnCode;
    std::string errorImage;
    bool dimmed;
    int64_t at; // steady clock, ns (the monotonic clock of the fake children's log)
};

class Scenario : public ::testing::Test {
protected:
    // 20 s, 10 s and 5 s -> 2 s, the console's own stop wait: long enough for a checked build on a busy
    // machine to start and stop the small test programs (their leak check at exit included).
    static constexpr double kTimeScale = 0.05;
    static constexpr std::chrono::milliseconds kShortestWait{2000};
    // How long the waits below give a state, a log line or a program before the test fails: only a hang
    // takes this long, even in a checked build on a busy machine.
    static constexpr std::chrono::seconds kHangDeadline{120};

    Scenario();
    ~Scenario() override;

    // Configuration keys replaced before start() (group "X-TAMSEL Settings").
    std::map<std::string, std::string> config;
    std::vector<std::string> extraOptions; // e.g. "--single-child"
    std::string gameExec;                  // the titles' Exec; empty: the fake game
    double timeScale = kTimeScale;

    // Scripts of the fake programs (see tests/bin/FakeChild.h); instance 0 means every start.
    void menuScript(const std::string& script, int instance = 0);
    void gameScript(const std::string& script, int instance = 0);
    // A start-game command for title AB-12 as the menu writes it.
    static std::string startGameCommand();

    // Makes the titles' Exec the real launcher on the given image (the launcher finds the emulator in
    // its own folder).
    void useRealEmulator(const std::string& image);
    // The console's command reading and game launches (see FakeSteps::consoleLaunch); before start().
    void useConsoleLaunch() { steps_.consoleLaunch = true; }

    void start();
    // Waits until the machine has entered state the given number of times; false on time-out.
    bool waitForState(int32_t state, int occurrence = 1, std::chrono::milliseconds timeout = kHangDeadline);
    // Waits until run() has returned (state 1); false on time-out.
    bool waitForEnd(std::chrono::milliseconds timeout = kHangDeadline);
    // After a power-off request: waits for a visit of the error screen (5) or of the power-off (3), which
    // goes on to the end at once, and ends the run from the error screen. False on time-out.
    bool waitForPowerOffRoadEnd();
    // Waits until the condition holds (looked at every 5 ms); false on time-out.
    static bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kHangDeadline);
    std::vector<Visit> visits() const;
    std::string visitedStates() const; // "2 8 9 ..." without the final 1
    // The last visit of a state.
    Visit lastVisit(int32_t state) const;

    void pushKey(Uint32 type, SDL_Keycode key);
    void pushQuit();
    void pushAxis(Uint8 axis, Sint16 value);
    void cue(const std::string& name); // lets a fake child waiting on "cue=name" go on

    std::string path(const std::string& name) const { return directory_ + "/" + name; }
    std::string readText(const std::string& name) const;
    // The complete lines the fake children have appended to their log so far (never a line being written).
    std::string fakeLog() const;
    // Monotonic time of the first log line that begins with entry ("menu1 start"); -1 when absent.
    int64_t logTime(const std::string& entry) const;
    // Waits until a fake child has logged the entry; false on time-out.
    bool waitForLog(const std::string& entry, std::chrono::milliseconds timeout = kHangDeadline) const;
    // Live or zombie children of this process whose program name begins with the given text.
    int childrenNamed(const std::string& name) const;
    // Waits until no such child is left (ended and collected); false on time-out.
    bool waitForChildrenGone(const std::string& name, std::chrono::milliseconds timeout = kHangDeadline) const;
    // Waits until a child whose program name begins with `name` has read the wait descriptor the
    // hand-over wrote to (the emulator reads it on its first present, after its first frame); false on
    // time-out.
    bool waitForFirstPresent(const std::string& name, std::chrono::milliseconds timeout = kHangDeadline) const;
    // Ended children of this process that nobody collects. A child that has just ended (the machine's
    // helper programs end while it runs) is a zombie until its waiter collects it: it gets until the
    // hang deadline for that.
    std::vector<int> zombieChildren() const;
    // The value of TITLE_RETURN_CODE in the menu data file.
    std::string menuDataReturnCode() const;
    // 0x111 requests of the display driver, as their values (1 on, 0 off).
    std::vector<unsigned long> dimmingRequests() const;

    platform::FakePowerSwitch powerSwitch;
    platform::FakePowerOff powerOff;
    platform::FakeDisplayDriver displayDriver;
    platform::FakeFramebufferDevice framebuffer;

private:
    void writeFixture();
    std::vector<int> zombiesNow() const;

    std::string directory_;
    std::unique_ptr<DisplayControl> display_;
    std::unique_ptr<platform::SerialMarker> serialMarker_;
    std::unique_ptr<platform::Clock> clock_;
    FakeSteps steps_;
    std::unique_ptr<McpPlatform> platform_;
    std::thread machine_;

    // Complete log lines read so far; the children only append, so later reads only add to them.
    mutable std::mutex logMutex_;
    mutable std::string logLines_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Visit> visits_;
    bool ended_ = false;
};

} // namespace zund::tamsel::testing
