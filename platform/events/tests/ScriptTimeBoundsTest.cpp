// The script clock's bound: every step's time, @ms or a sum of +ms steps, at most kScriptMaxMilliseconds,
// so the clock, its epoch, the tail and a timed wait stay in range. A script past it is refused at the
// line that crosses it; one at the limit plays to its end.
#include <gtest/gtest.h>

#include <string>

#include "platform/events/tests/ScriptedRun.h"

namespace zund::platform::events_test {
namespace {

using ScriptTimeBounds = ScriptedRun;

const std::string kLimit = std::to_string(kScriptMaxMilliseconds);

// `count` lines "+ms key down a" / "+ms key up a", alternating.
std::string chain(int count, int64_t milliseconds) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "+" + std::to_string(milliseconds) + (i % 2 == 0 ? " key down a\n" : " key up a\n");
    return text;
}

TEST_F(ScriptTimeBounds, ATimePastTheLimitIsRefusedWithItsLine) {
    struct Case {
        std::string script;
        std::string error;
    };
    const std::string past = "time past the limit of " + kLimit + " ms";
    const Case cases[] = {
        {"@" + kLimit + " key down a\n+1 quit", "line 2: " + past + ": \"+1 quit\""},
        {"@1 quit\n+" + kLimit + " quit", "line 2: " + past + ": \"+" + kLimit + " quit\""},
        {chain(2, kScriptMaxMilliseconds), "line 2: " + past + ": \"+" + kLimit + " key up a\""},
        {chain(3, kScriptMaxMilliseconds / 2 + 1), "line 2: " + past + ": \"+50000000001 key up a\""},
        // Long enough to overflow 64-bit microseconds unless the sum is bounded at each line.
        {"@" + kLimit + " quit\n" + chain(100'000, kScriptMaxMilliseconds),
         "line 2: " + past + ": \"+" + kLimit + " key down a\""},
        {"# note\n\n" + chain(11, kScriptMaxMilliseconds / 10),
         "line 13: " + past + ": \"+10000000000 key down a\""},
    };
    for (const Case& c : cases) {
        const EventScript script = parseEventScript(c.script);
        EXPECT_EQ(script.error, c.error) << c.script.substr(0, 80);
        EXPECT_TRUE(script.steps.empty());
    }
}

// Ten steps of a tenth of the limit reach it exactly: the waits jump to each step, then give the quit;
// the clock reads the epoch plus the limit, and the longest timed wait runs out the tail.
TEST_F(ScriptTimeBounds, AScriptAtTheLimitPlaysToItsEnd) {
    ScriptedEventSource& events = start(chain(10, kScriptMaxMilliseconds / 10));
    int keys = 0;
    bool quit = false;
    SDL_Event event;
    while (!quit && events.wait(&event) != 0) {
        keys += event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
        quit = event.type == SDL_QUIT;
    }
    EXPECT_TRUE(quit);
    EXPECT_EQ(keys, 10);
    EXPECT_EQ(events.nowMicroseconds(), kScriptEpochMicroseconds + kScriptMaxMilliseconds * 1000);
    EXPECT_EQ(events.waitTimeout(&event, INT32_MAX), 0);
    EXPECT_TRUE(events.ended()) << "past the tail";
    EXPECT_EQ(events.nowMicroseconds(),
              kScriptEpochMicroseconds + kScriptMaxMilliseconds * 1000 + int64_t(INT32_MAX) * 1000);
}

} // namespace
} // namespace zund::platform::events_test
