// Child::pollTransition on a real child: the time from a start write to its detection (goal: within
// 20 ms) and the CPU share of polling an idle child (goal: below 1% of one core).
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <chrono>
#include <random>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <thread>

#include "mcp/ChildProcess.h"

namespace {

using namespace zund::tamsel::process;
using Clock = std::chrono::steady_clock;

Child startIdleChild() {
    auto events = TransitionEvents::create(WaitDescriptor::Omitted);
    if (!events) return Child();
    auto child = spawn("/bin/sleep 60", "", ChildOutput::Quiet, events.value(), ChildSignalMask::Restored);
    return child ? std::move(child.value()) : Child();
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// A writer thread writes the child's start descriptor at a random moment of the 16 ms poll period.
void BM_StartWriteDetection(benchmark::State& state) {
    Child child = startIdleChild();
    if (child.pid < 0) return state.SkipWithError("the child could not be started");
    std::mt19937 random(7);
    std::uniform_int_distribution<int> delay(0, 16'000);
    double worst = 0;
    for (auto _ : state) {
        Clock::time_point written;
        std::thread writer([&, wait = std::chrono::microseconds(delay(random))] {
            std::this_thread::sleep_for(wait);
            written = Clock::now();
            eventfd_write(child.events.start, 1);
        });
        while (child.pollTransition() != Transition::Requested) {
        }
        const auto seen = Clock::now();
        writer.join();
        const double latency = std::chrono::duration<double>(seen - written).count();
        worst = std::max(worst, latency);
        state.SetIterationTime(latency);
    }
    state.counters["worst_ms"] = worst * 1e3;
    benchgoal::atMost(state, "worst_ms", 20);
    child.killGroup();
}
BENCHMARK(BM_StartWriteDetection)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// One second of polling a child that does nothing.
void BM_IdleChildPolling(benchmark::State& state) {
    Child child = startIdleChild();
    if (child.pid < 0) return state.SkipWithError("the child could not be started");
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto end = Clock::now() + std::chrono::seconds(1);
        int polls = 0;
        while (Clock::now() < end) {
            benchmark::DoNotOptimize(child.pollTransition());
            ++polls;
        }
        state.counters["cpu_percent"] = (processCpuSeconds() - cpuBefore) * 100.0;
        state.counters["polls"] = polls;
        benchgoal::atMost(state, "cpu_percent", 1);

    }
    child.killGroup();
}
BENCHMARK(BM_IdleChildPolling)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
