#include <gtest/gtest.h>

#include "platform/events/tests/ScriptedRun.h"

namespace zund::platform::events_test {
namespace {

using ScriptedClock = ScriptedRun;

// Frame f of a polling loop ends with the clock at (f + 1) x 16,667 us; a step is seen in the first frame
// whose clock has passed it: 100 ms in frame 6 (100,002 us), 1500 ms in frame 90 (1,500,030 us).
TEST_F(ScriptedClock, PollingLoopSeesStepsInTheFramesThatPassThem) {
    ScriptedEventSource& events = start("@0 key down a\n@100 key down b\n@1500 key down c");
    EXPECT_EQ(events.nowMicroseconds(), kScriptEpochMicroseconds);
    std::vector<std::string> seen;
    for (int frame = 0; frame < 100; ++frame) {
        SDL_Event event;
        while (events.poll(&event) != 0) {
            const std::string line = watcher.describe(event);
            if (line.empty()) continue;
            seen.push_back("frame " + std::to_string(frame) + " at " +
                           std::to_string(events.nowMicroseconds() - kScriptEpochMicroseconds) + ": " + line);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"frame 0 at 0: key down 0x00000061",
                                              "frame 6 at 100002: key down 0x00000062",
                                              "frame 90 at 1500030: key down 0x00000063"}));
}

// Waits jump the clock: to the next step, or to a timed wait's deadline when that comes first.
TEST_F(ScriptedClock, WaitsJumpToTheNextStepOrTheDeadline) {
    ScriptedEventSource& events = start("@0 plug 1\n@300 key down a\n@5000 key down b");
    enum class Call { poll, wait, waitTimeout };
    struct Step {
        Call call;
        int milliseconds;
        std::string seen;  // empty: the call returned 0
        int64_t clock;
    };
    const Step steps[] = {
        {Call::wait, 0, "added \"Morvane Tamselcon - controller1\"", 0},
        {Call::waitTimeout, 200, "", 200'000},
        {Call::waitTimeout, 200, "key down 0x00000061", 300'000},
        {Call::waitTimeout, 0, "", 300'000},
        {Call::poll, 0, "", 316'667},
        {Call::wait, 0, "key down 0x00000062", 5'000'000},
        // Steps used up: a timed wait runs to its deadline, a wait gets one quit, the next wait ends it.
        {Call::waitTimeout, 1000, "", 6'000'000},
        {Call::wait, 0, "quit", 6'000'000},
        {Call::wait, 0, "", 6'000'000},
    };
    int index = 0;
    for (const Step& step : steps) {
        std::string seen;
        SDL_Event event;
        // Events that no program acts on (joystick-level events) are skipped, as the programs skip them.
        for (int got = 1; seen.empty() && got != 0;) {
            got = step.call == Call::poll   ? events.poll(&event)
                  : step.call == Call::wait ? events.wait(&event)
                                            : events.waitTimeout(&event, step.milliseconds);
            if (got != 0) seen = watcher.describe(event);
        }
        EXPECT_EQ(seen, step.seen) << "call " << index;
        EXPECT_EQ(events.nowMicroseconds() - kScriptEpochMicroseconds, step.clock) << "call " << index;
        ++index;
    }
    EXPECT_TRUE(events.ended());
    EXPECT_EQ(events.endReason(), "event script ended");
}

// After the last step, polls and timed waits go on for 60 s of virtual time, then the script ends.
TEST_F(ScriptedClock, RunsEndSixtySecondsAfterTheLastStep) {
    struct Case {
        const char* script;
        int timeoutMilliseconds;  // -1: poll
        int callsUntilEnded;
    };
    const Case cases[] = {
        {"@0 key down a", -1, 3600},       // 3600 x 16,667 = 60,001,200 us
        {"@1000 key down a", -1, 3660},    // 1 s + 60,001,200 us after 3660 frames
        {"@0 key down a", 30'000, 3},      // 30, 60 (not past), 90 s
        {"@0 key down a", 7'000, 9},       // 63 s
    };
    for (const Case& c : cases) {
        ScriptedEventSource& events = start(c.script);
        int calls = 0;
        while (!events.ended() && calls < 10'000) {
            SDL_Event event;
            const int got = c.timeoutMilliseconds < 0 ? events.poll(&event)
                                                      : events.waitTimeout(&event, c.timeoutMilliseconds);
            if (got == 0) ++calls;
        }
        EXPECT_EQ(calls, c.callsUntilEnded) << c.script << " " << c.timeoutMilliseconds;
    }
}

} // namespace
} // namespace zund::platform::events_test
