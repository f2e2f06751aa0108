// tamsel-mcp supervision costs: the menu supervision loop idling (goal: below 2% of one core) and the
// time from a child's start write to its detection (goal: at most 20 ms).
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <SDL.h>
#include <chrono>
#include <ctime>
#include <future>
#include <pthread.h>
#include <random>
#include <sys/eventfd.h>
#include <thread>

#include "mcp/Mcp.h"
#include "mcp/McpPlatform.h"
#include "mcp/McpSteps.h"
#include "mcp/SdlInput.h"

namespace {

using namespace zund::tamsel;

// Just enough of the steps to reach the menu supervision with an idle menu (a sleeping program).
class IdleMenuSteps final : public McpSteps {
public:
    // Reports 0 when SDL input cannot start. Otherwise it sets a title id and reports 1, so the
    // machine has a remembered title to go on with.
    int32_t buildTitleDatabase(Mcp& mcp) override {
        if (!initializeSdlInput()) return 0;
        mcp.title_id = "remembered";
        return 1;
    }
    // Spawns `/bin/sleep 30` as the menu child with quiet output. The child outlives the one
    // measured second, so the menu stays idle. A failure to create the transition events or to
    // spawn reports 0.
    int32_t startMenu(Mcp& mcp) override {
        auto events = process::TransitionEvents::create(process::WaitDescriptor::Omitted);
        if (!events) return 0;
        auto child = process::spawn("/bin/sleep 30", "", process::ChildOutput::Quiet, events.value(),
                                    process::ChildSignalMask::Restored);
        if (!child) return 0;
        mcp.menuChild = std::move(child.value());
        return 1;
    }
    // The other steps do nothing and report 0; the idle run measured here needs only the two steps
    // above.
    int32_t readCommand(Mcp&) override { return 0; }
    int32_t resumeGame(Mcp&) override { return 0; }
    int32_t startGame(Mcp&) override { return 0; }
    int32_t startSuperPlay(Mcp&) override { return 0; }
    void writeStateFile(Mcp&) override {}
};

// Converts the clock's reading to seconds; for example, tv_sec 2 and tv_nsec 500000000 give 2.5.
double threadCpuSeconds(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

// One second of the menu supervision loop with nothing happening; reports the machine thread's CPU share.
void BM_MenuSupervisionIdle(benchmark::State& state) {
    // Each pass builds a fresh set of fakes, a fresh platform and a fresh machine thread, and
    // tears them down by the end of the pass.
    for (auto _ : state) {
        IdleMenuSteps steps;
        platform::FakePowerSwitch powerSwitch;
        platform::FakePowerOff powerOff;
        const platform::SerialMarker serialMarker("/nonexistent/serial");
        const platform::Clock clock(0.01);
        std::promise<void> supervising;
        bool announced = false;
        // The observer fires on the machine's state updates. The announced flag makes sure the
        // promise is set only once, on the first update with state 14, because a second set_value
        // on a std::promise throws.
        McpPlatform platform{steps, powerSwitch, powerOff, serialMarker, clock, [&](const Mcp& mcp) {
                                 if (mcp.state == 14 && !announced) {
                                     announced = true;
                                     supervising.set_value();
                                 }
                             }};
        Settings settings;
        settings.daemonMode = false;
        // Mcp::run takes the settings by move and blocks on this thread until the machine stops.
        std::thread machine([&] { Mcp::run(std::move(settings), platform); });
        // Measuring starts only after the machine has reached state 14, so start-up work is not
        // counted as idle cost.
        supervising.get_future().wait();
        clockid_t machineClock;
        // This clock counts only the machine thread's CPU time. The benchmark thread's sleep and
        // the sleeping child are left out of the share.
        pthread_getcpuclockid(machine.native_handle(), &machineClock);

        const double cpuBefore = threadCpuSeconds(machineClock);
        const auto wallBefore = std::chrono::steady_clock::now();
        // Wall time is measured as well, because the sleep can overshoot one second. For example,
        // 0.005 s of CPU over 1.002 s of wall time gives about 0.5%.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double cpu = threadCpuSeconds(machineClock) - cpuBefore;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();

        // Turns the fake power switch off before joining; the join finishes only once Mcp::run
        // returns.
        powerSwitch.on = false;
        machine.join();
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
        benchgoal::atMost(state, "cpu_percent_of_one_core", 2);

    }
}
BENCHMARK(BM_MenuSupervisionIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A start written at a random moment of the 16 ms poll period, and the time until the poll reports it.
void BM_HandOverDetection(benchmark::State& state) {
    // Creates the transition descriptors without a wait descriptor; if eventfd creation fails, the
    // benchmark is skipped.
    auto events = process::TransitionEvents::create(process::WaitDescriptor::Omitted);
    if (!events) {
        state.SkipWithError("no eventfd");
        return;
    }
    // The start descriptor is copied out here because `events` is moved into the Child on the next
    // line.
    const int startDescriptor = events->start;
    std::promise<process::Status> neverEnds;
    // A Child with pid -1 and a status future from a promise that is never set. No process exists,
    // so polling sees only the event descriptors.
    process::Child child(-1, neverEnds.get_future(), std::move(events.value()));
    std::mt19937 random(14);
    std::uniform_int_distribution<int> phase(0, 16'000);
    double worst = 0;

    for (auto _ : state) {
        std::chrono::steady_clock::time_point written;
        // The writer sleeps a random 0 to 16000 us, one full 16 ms poll period. It stamps the time
        // and then writes. It is joined before `written` is read and before the next iteration
        // draws from `random` again.
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
            written = std::chrono::steady_clock::now();
            eventfd_write(startDescriptor, 1);
        });
        // Busy-polls until the start is reported. The latency therefore runs from the write to the
        // first poll that notices it.
        while (child.pollTransition() != process::Transition::Requested) {
        }
        const auto seen = std::chrono::steady_clock::now();
        writer.join();
        // For example, a write seen 3.2 ms after its stamp records 0.0032 s as that iteration's
        // manual time.
        const double latency = std::chrono::duration<double>(seen - written).count();
        worst = std::max(worst, latency);
        state.SetIterationTime(latency);
    }
    // The worst of the 50 latencies, in milliseconds, is checked against the 20 ms goal.
    state.counters["worst_ms"] = worst * 1e3;
    benchgoal::atMost(state, "worst_ms", 20);
}
BENCHMARK(BM_HandOverDetection)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

} // namespace
