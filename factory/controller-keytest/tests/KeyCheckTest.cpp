// The key step's judgement without SDL: timed button sequences on a test clock, and what the step did.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "factory/controller-keytest/KeyCheck.h"

namespace zund::factory {
namespace {

// One input of a script at a time in milliseconds, for a button given by its SDL number.
struct Action {
    int64_t at;  // ms
    int pad;     // 0: the pad under test, 1: the second pad
    bool press;
    int button;
};

// Plays actions against a KeyCheck, firing its one timer on the way as the program does.
class KeyStepRig final : public KeyCheckHost {
public:
    // The rig keeps one timer: arming again replaces the deadline, which counts from the current
    // time.
    void armTimer(KeyTimer armed) override {
        timer = armed;
        deadline = now + timerMilliseconds(armed);
    }
    void cancelTimer() override { timer = KeyTimer::none; }
    // Records when the release prompt first shows, which is when the hold was met: a press at 0
    // gives 200.
    void showPrompt(Prompt prompt, int, bool) override {
        if (prompt == Prompt::release && firstReleaseAt < 0) firstReleaseAt = now;
        lastPrompt = prompt;
    }

    // Fires every timer due by `to` in deadline order, moving the clock to each deadline; a timer
    // armed while one fires is fired in the same loop if it falls due by `to`. Once the step ends,
    // the clock stays at the end time.
    void advance(int64_t to) {
        while (end == StepEnd::open && timer != KeyTimer::none && deadline <= to) {
            now = deadline;
            const KeyTimer fired = timer;
            // Cleared before timerExpired runs, so a timer that call arms is kept.
            timer = KeyTimer::none;
            finish(check.timerExpired(fired));
        }
        if (end == StepEnd::open) now = to;
    }
    // Any timers due before the action fire first; an action after the step has ended is dropped.
    void apply(const Action& action) {
        advance(action.at);
        if (end != StepEnd::open) return;
        uint32_t& buttons = held[action.pad];
        const uint32_t bit = 1u << action.button;
        // The pad's held mask includes this change before KeyCheck sees it, so a press passes the
        // mask with its own bit set.
        buttons = action.press ? buttons | bit : buttons & ~bit;
        if (action.press) {
            check.buttonDown(action.pad, action.button, buttons);
        } else {
            check.buttonUp(action.pad, action.button, buttons);
        }
        // afterEvent follows every button call, as the program's event loop does.
        finish(check.afterEvent());
    }
    void finish(StepEnd result) {
        end = result;
        // endAt keeps the time at which the step ended.
        if (end != StepEnd::open) endAt = now;
    }

    KeyCheck check{*this};
    KeyTimer timer = KeyTimer::none;
    int64_t deadline = 0;
    int64_t now = 0;
    uint32_t held[2] = {};
    StepEnd end = StepEnd::open;
    int64_t endAt = -1;
    int64_t firstReleaseAt = -1;
    Prompt lastPrompt = Prompt::plug;
};

// SDL button numbers, used both as the button argument and as bit positions in the held masks.
constexpr int kButtonUp = SDL_CONTROLLER_BUTTON_DPAD_UP;
constexpr int kButtonDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr int kButtonLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
constexpr int kButtonA = SDL_CONTROLLER_BUTTON_A;
constexpr int kButtonX = SDL_CONTROLLER_BUTTON_X;
constexpr int kButtonBack = SDL_CONTROLLER_BUTTON_BACK;
constexpr int kButtonL = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
constexpr int kButtonR = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;

Action press(int64_t at, int button, int pad = 0) { return {at, pad, true, button}; }
Action release(int64_t at, int button, int pad = 0) { return {at, pad, false, button}; }

// A shoulder key held from 0 while another key is pressed and released: `evaluations` evaluations in all.
std::vector<Action> shoulderHeld(int shoulder, int evaluations) {
    std::vector<Action> actions{press(0, shoulder)};
    // X goes down at odd steps and up at even ones, 10 ms apart; with the shoulder press that
    // makes `evaluations` events. For 6: L at 0, then X at 10, 20, 30, 40 and 50.
    for (int i = 1; i < evaluations; ++i) actions.push_back({int64_t(i) * 10, 0, i % 2 == 1, kButtonX});
    return actions;
}

// Wrong key A pressed and released `presses` times while "up" is tested.
std::vector<Action> wrongPresses(int presses) {
    std::vector<Action> actions;
    for (int i = 0; i < presses; ++i) {
        // Presses 100 ms apart, each released 50 ms later; the eighth press, at 700, is the one
        // that fails the step.
        actions.push_back(press(int64_t(i) * 100, kButtonA));
        actions.push_back(release(int64_t(i) * 100 + 50, kButtonA));
    }
    return actions;
}

// A step's expected state once its actions have played and the clock has reached `until`; the four
// counters are read from the step itself.
struct Case {
    const char* name;
    int key;
    std::vector<Action> actions;
    int64_t until;
    StepEnd end;
    int64_t endAt;  // -1 while open
    std::vector<int> ngList;
    int retry_time;
    int ngkey_time;
    int l_check;
    int r_check;
    int64_t firstReleaseAt;  // when the release prompt first showed; -1 never
};

TEST(KeyCheck, KeyStepsJudgeTimedButtonSequences) {
    // Silence fails the step at 20 000 ms; a key held past its hold fails 20 s after the release
    // prompt, at 200 + 20 000.
    const Case cases[] = {
        {"held 200 ms, then released: pass", kUp, {press(0, kButtonUp), release(250, kButtonUp)}, 1000,
         StepEnd::passed, 250, {}, 0, 0, 0, 0, 200},
        {"released at 150 ms: the press prompt again", kUp, {press(0, kButtonUp), release(150, kButtonUp)}, 1000,
         StepEnd::open, -1, {}, 0, 0, 0, 0, -1},
        {"nothing pressed for 20 s", kUp, {}, 30'000, StepEnd::failed, 20'000, {}, 0, 0, 0, 0, -1},
        {"held on for 20 s after the hold", kUp, {press(0, kButtonUp)}, 30'000, StepEnd::failed, 20'200, {}, 0, 0,
         0, 0, 200},
        // Eight retries 400 ms apart; the evaluation 3.2 s after the first fails with down listed.
        {"up with down held", kUp, {press(0, kButtonDown), press(100, kButtonUp)}, 10'000, StepEnd::failed, 3300,
         {kDown}, 8, 1, 0, 0, -1},
        // The leftup entry stays while up is held: only up pressed alone again starts the hold.
        {"left+up holds up back until both are released",
         kUp,
         {press(0, kButtonLeft), press(50, kButtonUp), release(100, kButtonLeft), release(1000, kButtonUp),
          press(1100, kButtonUp), release(1400, kButtonUp)},
         5000, StepEnd::passed, 1400, {}, 0, 1, 0, 0, 1300},
        {"a key of the second pad while select is tested", kSelect,
         {press(0, kButtonA, 1), press(100, kButtonBack)}, 200, StepEnd::open, -1,
         {CTRL_TEST_NUM + kA}, 1, 1, 0, 0, -1},
        {"seven wrong presses are tolerated", kUp, wrongPresses(7), 5000, StepEnd::open, -1, {}, 0, 7, 0, 0, -1},
        {"the eighth fails the step", kUp, wrongPresses(8), 5000, StepEnd::failed, 700, {kA}, 0, 8, 0, 0, -1},
        // Left counts 1; up then completes leftup, held with both its directions: 1 - 2.
        {"a whole diagonal weighs less", kSelect, {press(0, kButtonLeft), press(10, kButtonUp)}, 100,
         StepEnd::open, -1, {}, 0, 0, 0, 0, -1},
        // Six evaluations with L held: 6 - 4.
        {"L held for six evaluations", kUp, shoulderHeld(kButtonL, 6), 100, StepEnd::open, -1, {}, 0, 2, 6, 0, -1},
        // The twelfth: 8 - (12 - 2), and the count goes back by 2.
        {"L held for twelve", kUp, shoulderHeld(kButtonL, 12), 200, StepEnd::open, -1, {}, 0, -2, 10, 0, -1},
        {"R held for twelve", kUp, shoulderHeld(kButtonR, 12), 200, StepEnd::open, -1, {}, 0, -2, 0, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyStepRig rig;
        // The start's result goes through finish, so a step that ended at once would be recorded
        // at 0.
        rig.finish(rig.check.startKeyStep(c.key));
        for (const Action& action : c.actions) rig.apply(action);
        // Fires the timers still due after the last action, up to `until`.
        rig.advance(c.until);
        EXPECT_EQ(int(rig.end), int(c.end));
        EXPECT_EQ(rig.endAt, c.endAt);
        std::vector<int> ngList;
        // The NG list is fixed in size with -1 in unused slots; only the used entries are
        // compared, in order.
        for (const int entry : rig.check.ngList()) {
            if (entry != -1) ngList.push_back(entry);
        }
        EXPECT_EQ(ngList, c.ngList);
        EXPECT_EQ(rig.check.step().retry_time, c.retry_time);
        EXPECT_EQ(rig.check.step().ngkey_time, c.ngkey_time);
        EXPECT_EQ(rig.check.step().l_check, c.l_check);
        EXPECT_EQ(rig.check.step().r_check, c.r_check);
        EXPECT_EQ(rig.firstReleaseAt, c.firstReleaseAt);
        // An open step shows the press prompt unless the release prompt was ever shown.
        if (c.end == StepEnd::open) {
            EXPECT_EQ(int(rig.lastPrompt), int(c.firstReleaseAt < 0 ? Prompt::press : Prompt::release));
        }
    }
}

TEST(KeyCheck, ResultCodesAndBuilds) {
    // The code for up is the value the program prints after "controller===" when up fails, as the
    // whole-run test expects.
    EXPECT_EQ(failCode(kUp), -2);
    EXPECT_STREQ(resultMessage(failCode(kUp)), "Controller1 up NG.  Error Code: 90-00-01");
    EXPECT_STREQ(resultMessage(-18), "Controller1 plug NG.  Error Code: 90-00-17");
    EXPECT_STREQ(resultMessage(-19), "Controller1 unplug NG.  Error Code: 90-00-18");
    EXPECT_STREQ(resultMessage(kInitFailedCode), "Controller init error.  Error Code: 0A-08-09");
    // The same twelve entries as kTrqKeys in the whole-run test.
    EXPECT_EQ(std::vector<int8_t>(kTrqBuild.keys.begin(), kTrqBuild.keys.end()),
              (std::vector<int8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}));
    EXPECT_EQ(kOrbxKmrdBuild.keys.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(kOrbxKmrdBuild.keys[std::size_t(i)], i);
}

} // namespace
} // namespace zund::factory
