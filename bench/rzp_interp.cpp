// The graphics coprocessor's interpreter: steps per second of an arithmetic and branch mix that
// never stops (goal: at least 100 M/s, six times the fastest emulated rate, 534 steps doubled per
// line), and one frame of slices at the doubled default budget, 262 x 578 = 151,436 steps (goal:
// at most 1.6 ms). The emulated rates are printed beside the measured one.

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "emulator/coprocessors/rzp/tests/RzpEmitter.h"
#include "emulator/coprocessors/rzp/tests/RzpMachine.h"

namespace {

using KMRD::g_rzp;
using KMRD::test::RzpCondition;
using KMRD::test::RzpEmitter;
using KMRD::test::RzpMachine;

constexpr int kLines = 262;
constexpr double kFramesPerSecond = 60.0;

// Adds, shifts, subtracts with prefixes, a multiply, a logic operation and two branches, in a loop
// in RAM bank 0 that never ends.
void placeMix(RzpMachine& m) {
    RzpEmitter e(0x0000);
    RzpEmitter::Label top;
    e.loadWordImmediate(1, 0x1234).loadWordImmediate(5, 0x0037).loadWordImmediate(6, 1);
    e.bind(top);
    e.add(1);
    e.from(0).to(2).shiftRight();
    e.to(3).subtract(2);
    e.from(3).to(4).xorRegister(0);
    e.to(7).multiplySigned(5);
    e.increment(6);
    e.branch(RzpCondition::NotZero, top);
    e.nop();
    e.branch(RzpCondition::Always, top);
    e.nop();
    m.put(0x70, 0x0000, e.bytes());
    m.enter(0x70, 0x0000);
}

void reportRates(benchmark::State& state, double steps) {
    state.counters["steps_per_s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
    state.counters["emulated_289"] = 289.0 * kLines * kFramesPerSecond;
    state.counters["emulated_534x2"] = 534.0 * 2 * kLines * kFramesPerSecond;
}

void BM_ArithmeticBranchMix(benchmark::State& state) {
    RzpMachine m;
    placeMix(m);
    constexpr int32_t kSteps = 1 << 20;
    benchgoal::atLeast(state, "steps_per_s", 100e6);
    for (auto _ : state) {
        g_rzp.run(kSteps);
        benchmark::DoNotOptimize(g_rzp.regs[0]);
    }
    reportRates(state, double(state.iterations()) * kSteps);
}
BENCHMARK(BM_ArithmeticBranchMix);

// Slices as the scanline events give them: 262 a frame, each doubled by clock select bit 0.
void BM_FrameAtDoubledDefaultBudget(benchmark::State& state) {
    RzpMachine m;
    placeMix(m);
    g_rzp.budget = 289;
    g_rzp.regs[0x39] = 1;
    benchgoal::atMost(state, "ms", 1.6);
    for (auto _ : state) {
        for (int line = 0; line < kLines; ++line) g_rzp.runSlice();
        benchmark::DoNotOptimize(g_rzp.regs[0]);
    }
    state.counters["per_frame"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    reportRates(state, double(state.iterations()) * kLines * 578);
}
BENCHMARK(BM_FrameAtDoubledDefaultBudget)->Unit(benchmark::kMillisecond);

}  // namespace
