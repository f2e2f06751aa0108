// Busy-wait precision. SpinWaitNanoseconds(1,000,000) should return within 1 ms + 20 us in 99 % of 1,000
// runs on an idle machine: the counters give the 99th-percentile and the worst overshoot, and the share
// of runs within 20 us.
#include "base/concurrency/Clock.h"
#include "base/concurrency/SpinWait.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

void BM_SpinWaitOneMillisecond(benchmark::State& state) {
    constexpr std::uint64_t kWait = 1000000;
    std::vector<std::uint64_t> overshoots;
    overshoots.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const std::uint64_t start = zund::concurrency::MonotonicNanoseconds();
        zund::SpinWaitNanoseconds(kWait);
        const std::uint64_t elapsed = zund::concurrency::MonotonicNanoseconds() - start;
        overshoots.push_back(elapsed > kWait ? elapsed - kWait : 0);
    }
    std::sort(overshoots.begin(), overshoots.end());
    const std::size_t count = overshoots.size();
    const std::size_t within = static_cast<std::size_t>(
        std::upper_bound(overshoots.begin(), overshoots.end(), std::uint64_t{20000}) - overshoots.begin());
    state.counters["p99_overshoot_us"] = static_cast<double>(overshoots[(count * 99) / 100 - 1]) / 1000.0;
    state.counters["max_overshoot_us"] = static_cast<double>(overshoots.back()) / 1000.0;
    state.counters["within_20us_pct"] = 100.0 * static_cast<double>(within) / static_cast<double>(count);
    benchgoal::atLeast(state, "within_20us_pct", 99);

}
BENCHMARK(BM_SpinWaitOneMillisecond)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// A probe without a goal.


void BM_SpinWaitZero(benchmark::State& state) {
    for (auto _ : state) {
        zund::SpinWaitNanoseconds(0);
    }
}
BENCHMARK(BM_SpinWaitZero);

} // namespace
