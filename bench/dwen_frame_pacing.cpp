// Frame pacing of the menu runtime's loop: 600 frames whose update works 5 ms. Goals on an idle machine:
// mean |T0(n+1) - T0(n) - 16,666,667 ns| <= 50 us, p99 <= 300 us, busy-wait <= 250 us per frame.
#include "engine/app/Application.h"
#include "engine/app/FrameLoop.h"

#include "base/concurrency/Clock.h"
#include "base/concurrency/SpinWait.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// 600 frames give 600 intervals because update stops the run once it has stamped kFrames + 1
// starts.
constexpr int kFrames = 600;
// 5,000,000 ns is 5 ms of spinning inside each update, well under the 16,666,667 ns frame period.
constexpr std::uint64_t kWork = 5000000;

// The real clock, counting the time spent busy-waiting and how late each sleep returns.
class MeasuredClock : public dwen::FrameClock {
public:
    std::uint64_t now() override { return real.now(); }
    // Records how much later than asked each real sleep returned, or 0 if it was on time or early;
    // for example, asking for 10,000,000 ns and measuring 10,400,000 ns stores 400,000.
    void sleep(std::uint64_t nanoseconds) override {
        const std::uint64_t start = real.now();
        real.sleep(nanoseconds);
        const std::uint64_t slept = real.now() - start;
        sleepOvershoots.push_back(slept > nanoseconds ? static_cast<double>(slept - nanoseconds) : 0.0);
    }
    // Adds the measured wall time of every spin to spun, so the total covers any overrun past the
    // requested nanoseconds; it is later divided into spin_per_frame_us.
    void spin(std::uint64_t nanoseconds) override {
        const std::uint64_t start = real.now();
        real.spin(nanoseconds);
        spun += real.now() - start;
    }
    void yield() override { real.yield(); }

    // Every override forwards to this monotonic clock, so the loop paces itself against real time.
    dwen::FrameClock& real = dwen::monotonicFrameClock();
    std::uint64_t spun = 0;
    std::vector<double> sleepOvershoots;
};

class WorkingApplication : public dwen::Application {
public:
    WorkingApplication() : dwen::Application(nullptr) {}
    zund::Result init() override { return 0; }
    zund::Result shutdown() override { return 0; }
    bool update(float) override {
        // Stamps each update's start with the monotonic clock directly, so measurement does not go
        // through MeasuredClock and adds nothing to spun.
        starts.push_back(zund::concurrency::MonotonicNanoseconds());
        zund::SpinWaitNanoseconds(kWork);
        // The equality test fires once, on the 601st stamp, which yields exactly kFrames
        // intervals.
        if (static_cast<int>(starts.size()) == kFrames + 1) {
            exit(0);
        }
        return true;
    }
    void draw() override {}
    std::vector<std::uint64_t> starts;
};

void FramePacing(benchmark::State& state) {
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    for (auto _ : state) {
        MeasuredClock clock;
        WorkingApplication application;
        // The measuring clock is installed and lastFrameTime is taken from it before the loop
        // starts, so the first frame's elapsed time is measured from this moment on the same
        // clock.
        application.clock = &clock;
        application.lastFrameTime = clock.now();
        dwenplayer::RunFrameLoop(application);

        std::vector<double> errors;
        // Each error is |delta - framePeriod|; for example, starts 16,700,000 ns apart against a
        // period of 16,666,667 give 33,333 ns.
        for (std::size_t i = 1; i < application.starts.size(); ++i) {
            const double delta = static_cast<double>(application.starts[i] - application.starts[i - 1]);
            errors.push_back(std::fabs(delta - static_cast<double>(application.framePeriod)));
        }
        double sum = 0;
        for (double error : errors) {
            sum += error;
        }
        std::sort(errors.begin(), errors.end());
        state.counters["mean_error_us"] = sum / static_cast<double>(errors.size()) / 1000.0;
        // With 600 sorted errors, 600 * 99 / 100 = 594, so the 595th smallest is reported as p99.
        state.counters["p99_error_us"] = errors[errors.size() * 99 / 100] / 1000.0;
        // Total busy-wait nanoseconds averaged over kFrames and converted to microseconds.
        state.counters["spin_per_frame_us"] = static_cast<double>(clock.spun) / kFrames / 1000.0;
        // Where the error comes from: sleeps that return later than the spin margin make late frames.
        std::vector<double>& late = clock.sleepOvershoots;
        std::sort(late.begin(), late.end());
        // Frames that only spin record no sleep, so the vector can be empty and indexing it would
        // be invalid.
        if (!late.empty()) {
            state.counters["sleep_overshoot_p99_us"] = late[late.size() * 99 / 100] / 1000.0;
            // On the sorted overshoots, upper_bound finds the first one above kSpinMargin; the
            // count from there to the end is the sleeps that came back too late for the spin to
            // absorb.
            state.counters["sleeps_past_margin"] = static_cast<double>(
                late.end() - std::upper_bound(late.begin(), late.end(), static_cast<double>(dwenplayer::kSpinMargin)));
        }
        std::size_t lateFrames = 0;
        for (double error : errors) {
            // 300,000 ns is the 300 us p99 bound, so this counts the frames beyond it.
            lateFrames += error > 300000.0 ? 1 : 0;
        }
        state.counters["frames_off_300us"] = static_cast<double>(lateFrames);

        benchgoal::atMost(state, "mean_error_us", 50);
        benchgoal::atMost(state, "p99_error_us", 300);
        benchgoal::atMost(state, "spin_per_frame_us", 250);

    }
    // The events subsystem is shut down once, after every iteration has run.
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

BENCHMARK(FramePacing)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
