/*
 * Tests frame pacing against a fake clock. RunFrameLoop runs update and draw each frame, then
 * WaitOutFrame yields, sleeps to 200,000 ns before the frame deadline and spins the rest. Pause,
 * skipDraw, exit and update's return value change what is drawn and waited. FakeClock records
 * every yield, sleep and spin and moves time only on those calls. TimedApplication adds a fixed
 * work time per update, so frame starts and waits come out as exact numbers.
 */
#include "engine/app/DwenPlayer.h"
#include "engine/app/FrameLoop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// A clock the test moves: every sleep and spin advances it; sleeps may wake early or late.
class FakeClock : public dwen::FrameClock {
public:
    // One recorded clock call; amount is in nanoseconds, 0 for a yield, and the defaulted == lets
    // whole sequences be compared.
    struct Step {
        char kind; // 'S' sleep, 'P' spin, 'Y' yield
        std::uint64_t amount;
        bool operator==(const Step&) const = default;
    };

    std::uint64_t now() override { return time; }
    void sleep(std::uint64_t nanoseconds) override {
        steps.push_back({'S', nanoseconds});
        // A sleep lasts its amount plus the overshoot, minus the early wake capped at the amount,
        // so time never ends before the sleep began.
        time += nanoseconds + sleepOvershoot;
        time -= std::min<std::uint64_t>(sleepEarly, nanoseconds);
        // Only the first sleep uses sleepEarly; every later one uses sleepEarlyNext.
        sleepEarly = sleepEarlyNext;
        if (onSleep) {
            onSleep(nanoseconds);
        }
    }
    void spin(std::uint64_t nanoseconds) override {
        steps.push_back({'P', nanoseconds});
        time += nanoseconds;
    }
    void yield() override { steps.push_back({'Y', 0}); }

    // A non-zero start lets tests place times before it, such as a lastFrameTime 16,666,000 ns
    // earlier.
    std::uint64_t time = 1000000000;
    std::uint64_t sleepOvershoot = 0;
    std::uint64_t sleepEarly = 0;     // the next sleep wakes this early
    std::uint64_t sleepEarlyNext = 0; // and the ones after it this early
    std::vector<Step> steps;
    std::function<void(std::uint64_t)> onSleep;
};

std::ostream& operator<<(std::ostream& out, const FakeClock::Step& step) {
    return out << step.kind << step.amount;
}

// An application whose update takes a fixed time on the fake clock and can act on given frames.
class TimedApplication : public dwen::Application {
public:
    // The application reads time only through the fake, which must outlive it.
    TimedApplication(FakeClock& fake) : dwen::Application(nullptr) { clock = &fake; }

    zund::Result init() override { return 0; }
    zund::Result shutdown() override { return 0; }
    bool update(float dt) override {
        frameStarts.push_back(clock->now());
        times.push_back(dt);
        // clock is held as a FrameClock pointer, so the cast is needed to reach the fake's time;
        // each update costs work nanoseconds.
        static_cast<FakeClock*>(clock)->time += work;
        if (onUpdate) {
            return onUpdate(static_cast<int>(times.size()));
        }
        return true;
    }
    void draw() override { ++draws; }

    std::uint64_t work = 5000000;
    std::vector<std::uint64_t> frameStarts;
    std::vector<float> times;
    int draws = 0;
    std::function<bool(int frame)> onUpdate;
};

struct FrameLoop : ::testing::Test {
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    FakeClock clock;
    TimedApplication application{clock};

    void ExitOnFrame(int last) {
        application.onUpdate = [this, last](int frame) {
            if (frame == last) {
                application.exit(0);
            }
            return true;
        };
    }
};

TEST_F(FrameLoop, NextFrameStartsOnePeriodAfterTheLastStart) {
    ExitOnFrame(3);
    application.lastFrameTime = clock.time;
    dwenplayer::RunFrameLoop(application);

    ASSERT_EQ(application.frameStarts.size(), 3u);
    // 16,666,667 ns is the default 60 fps period, counted start to start, so the 5 ms of work
    // falls inside it.
    EXPECT_EQ(application.frameStarts[1] - application.frameStarts[0], 16666667u);
    EXPECT_EQ(application.frameStarts[2] - application.frameStarts[1], 16666667u);
    // Yield, sleep to 200,000 ns before the deadline, spin the rest; twice; nothing after the last frame.
    const std::vector<FakeClock::Step> expected = {{'Y', 0}, {'S', 11466667}, {'P', 200000},
                                                   {'Y', 0}, {'S', 11466667}, {'P', 200000}};
    // Each wait: the period minus 5,000,000 of work leaves 11,666,667; sleeping to the 200,000
    // margin gives 11,466,667, and the margin is spun.
    EXPECT_EQ(clock.steps, expected);
    // Frame 2's step is the period since frame 1's start, because lastFrameTime was set to frame
    // 1's start.
    EXPECT_FLOAT_EQ(application.times[1], 0.016666f);
    // The exit frame is drawn, then drawn once more.
    EXPECT_EQ(application.draws, 4);
}

TEST_F(FrameLoop, EarlyWakeupsAreSleptAgainOrSpunWhenShort) {
    application.framePeriod = 16666667;
    clock.sleepEarly = 300000;
    clock.sleepEarlyNext = 1500;
    const std::uint64_t start = clock.time;
    clock.time += 5000000;
    dwenplayer::WaitOutFrame(application, start);
    // Trace: after the first sleep wakes 300,000 early, 500,000 remain, so 300,000 is slept again;
    // that wakes 1,500 early, leaving 201,500, and the 1,500 above the margin is spun rather than
    // slept, then the margin.
    const std::vector<FakeClock::Step> expected = {{'Y', 0}, {'S', 11466667}, {'S', 300000}, {'P', 1500},
                                                   {'P', 200000}};
    EXPECT_EQ(clock.steps, expected);
    EXPECT_EQ(clock.time - start, 16666667u);
    // frameWaitTime sums every sleep and spin of the wait, 11,968,167 ns here.
    EXPECT_EQ(application.frameWaitTime, 11466667u + 300000u + 1500u + 200000u);
}

TEST_F(FrameLoop, LateWakeupSpinsOnlyWhatIsLeftAndAnOverrunWaitsNothing) {
    clock.sleepOvershoot = 150000;
    const std::uint64_t start = clock.time;
    clock.time += 5000000;
    dwenplayer::WaitOutFrame(application, start);
    // The sleep ends 150,000 late, at 16,616,667 after the start, so only 50,000 is left to spin.
    EXPECT_EQ(clock.steps.back(), (FakeClock::Step{'P', 50000}));

    clock.steps.clear();
    // Already 3,333,333 past the deadline, the wait only yields.
    clock.time = start + 20000000;
    dwenplayer::WaitOutFrame(application, start);
    EXPECT_EQ(clock.steps, (std::vector<FakeClock::Step>{{'Y', 0}}));
}

TEST_F(FrameLoop, PeriodBelowTheSpinMarginIsSpunWhole) {
    application.setMaxFps(10000.0f);
    // 1e9 / 10000 is 100,000 ns, below the 200,000 margin, so no sleep is tried; the 70,000 left
    // after 30,000 elapsed is spun.
    ASSERT_EQ(application.framePeriod, 100000u);
    const std::uint64_t start = clock.time;
    clock.time += 30000;
    dwenplayer::WaitOutFrame(application, start);
    EXPECT_EQ(clock.steps, (std::vector<FakeClock::Step>{{'Y', 0}, {'P', 70000}}));
}

TEST_F(FrameLoop, SkippedDrawIsNeitherDrawnNorPaced) {
    application.onUpdate = [this](int frame) {
        if (frame == 1) {
            application.skipDraw = 1;
        }
        if (frame == 2) {
            application.exit(0);
        }
        return true;
    };
    dwenplayer::RunFrameLoop(application);
    ASSERT_EQ(application.frameStarts.size(), 2u);
    // Frame 2 starts right after frame 1's 5 ms of work: a skipped draw is not waited out, and no
    // yield is made either.
    EXPECT_EQ(application.frameStarts[1] - application.frameStarts[0], 5000000u);
    EXPECT_TRUE(clock.steps.empty());
    // The loop clears skipDraw after honouring it, so only one draw is skipped.
    EXPECT_EQ(application.skipDraw, 0);
    EXPECT_EQ(application.draws, 2); // frame 2 and the exit draw
}

TEST_F(FrameLoop, PausedPassesSleepHalfASecondAndThePauseIsLeftOutOfTheFrameTime) {
    application.lastFrameTime = clock.time - 16666000;
    int pausedSleeps = 0;
    application.onUpdate = [this](int frame) {
        if (frame == 1) {
            application.pause();
        }
        if (frame == 2) {
            application.exit(0);
        }
        return true;
    };
    clock.onSleep = [&](std::uint64_t nanoseconds) {
        // Each paused pass sleeps kPausedSleep; the sixth unpauses, so the pause spans six sleeps,
        // 3 s in all.
        if (nanoseconds == dwenplayer::kPausedSleep && ++pausedSleeps == 6) {
            application.unpause();
        }
    };
    dwenplayer::RunFrameLoop(application);
    EXPECT_EQ(pausedSleeps, 6);
    ASSERT_EQ(application.times.size(), 2u);
    EXPECT_EQ(application.draws, 3); // frames 1 and 2, then the exit draw
    // Frame 2 starts 3 s after frame 1's deadline; its time step is frame 1's time up to the pause.
    EXPECT_EQ(application.frameStarts[1] - application.frameStarts[0], 16666667u + 3000000000u);
    // The pause began after frame 1's 5 ms of work, so the skipped 3,011,666,667 ns cover frame
    // 1's wait and the paused sleeps; that leaves 0.005 s of the 3,016,666,667 between starts.
    EXPECT_FLOAT_EQ(application.times[1], 0.005f);
}

TEST_F(FrameLoop, UpdateReturningFalseLeavesAfterOneMoreDraw) {
    // Frame 2 returns false; unlike exit, its own draw is skipped, and only the exit draw follows.
    application.onUpdate = [](int frame) { return frame < 2; };
    dwenplayer::RunFrameLoop(application);
    EXPECT_EQ(application.times.size(), 2u);
    EXPECT_EQ(application.draws, 2); // frame 1 and the exit draw
}

TEST(FramePeriod, RatesGiveSinglePrecisionPeriodsAndBadRatesKeepThePeriod) {
    FakeClock clock;
    TimedApplication application(clock);
    application.setMaxFps(30.0f);
    // The period is computed in single precision: 1e9 / 30 comes out as 33,333,334, not
    // 33,333,333.
    EXPECT_EQ(application.framePeriod, 33333334u);
    EXPECT_FLOAT_EQ(application.getMaxFps(), 30.0f);
    application.setMaxFps(120.0f);
    EXPECT_EQ(application.framePeriod, 8333333u);
    // Zero, negative, non-finite and tiny rates are rejected, and the 120 fps period stays in
    // place.
    for (float bad : {0.0f, -5.0f, NAN, INFINITY, -INFINITY, 1e-30f}) {
        application.setMaxFps(bad);
        EXPECT_EQ(application.framePeriod, 8333333u) << bad;
    }
}

TEST(FrameTime, LongOrInvalidStepsBecomeOneSixtieth) {
    // Steps above 0.5 s and NaN become 1/60 s; exactly 0.5 is kept.
    EXPECT_FLOAT_EQ(dwenplayer::DwenPlayer::ClampFrameTime(0.6f), 0.0166667f);
    EXPECT_FLOAT_EQ(dwenplayer::DwenPlayer::ClampFrameTime(NAN), 0.0166667f);
    EXPECT_FLOAT_EQ(dwenplayer::DwenPlayer::ClampFrameTime(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(dwenplayer::DwenPlayer::ClampFrameTime(0.016f), 0.016f);

    dwen::ApplicationConfig config;
    dwenplayer::DwenPlayer player(&config);
    // update clamps its argument before storing it in lastFrameworkDt.
    EXPECT_TRUE(player.update(0.6f));
    EXPECT_FLOAT_EQ(player.lastFrameworkDt, 0.0166667f);
}

TEST(Pause, SecondPauseMovesTheStartAndUnpauseWithoutPauseDoesNothing) {
    FakeClock clock;
    TimedApplication application(clock);
    // With no pause active, unpause adds nothing to the skipped time.
    application.unpause();
    EXPECT_EQ(application.pausedTimeToSkip, 0u);
    application.pause();
    clock.time += 1000;
    // A second pause restarts the measured pause, so the 1,000 ns before it are dropped and only
    // the 500 after it count.
    application.pause();
    clock.time += 500;
    application.unpause();
    EXPECT_EQ(application.pausedTimeToSkip, 500u);
    EXPECT_EQ(application.paused, 0);
}

} // namespace
