// The graphics coprocessor's pixel plotting: plotted pixels per second through plot instructions
// for horizontal runs at 4 bpp (goal: at least 30 M/s; the emulated worst case, one plot per step
// at the doubled highest budget, is 534 x 2 x 262 x 60 = 16.8 M/s); drawing a pending 256-pixel
// span with each writer (goal: at most 150 ns); and the pixel address tables rebuilt per frame of
// slices in steady state (goal: 0, counted).

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstdint>

#include "emulator/coprocessors/rzp/tests/RzpEmitter.h"
#include "emulator/coprocessors/rzp/tests/RzpMachine.h"

namespace {

using KMRD::g_rzp;
using KMRD::RZP;
using KMRD::test::RzpCondition;
using KMRD::test::RzpEmitter;
using KMRD::test::RzpMachine;

constexpr int kLines = 262;
// Steps of one row: the colour and three loads, 8 passes of 31 plots, the loop and its delay-slot
// plot, then the increment and the branch with its delay slot.
constexpr int32_t kRowSteps = 5 + 8 * 33 + 3;

// Rows of 256 plots on a 256-high screen at depth 1 (4 bpp), for ever: every plot continues the
// span, and the colour that starts the next row draws it. Left at the start of the first row.
void placeRows(RzpMachine& m) {
    g_rzp.regs[0x3A] = 0x18 | 0x24 | 1;
    RzpEmitter e(0x0000);
    RzpEmitter::Label row;
    e.loadWordImmediate(0, 1).from(0).plotOption();
    e.loadWordImmediate(2, 0);
    e.bind(row);
    e.from(2).colour();  // draws the row before
    e.loadWordImmediate(1, 0).loadWordImmediate(12, 8);
    e.loadWordImmediate(13, uint16_t(e.here() + 3));
    for (int i = 0; i < 31; ++i) e.plot();
    e.loop().plot();
    e.increment(2);
    e.branch(RzpCondition::Always, row).nop();
    m.put(0x00, 0x0000, e.bytes());
    m.enter(0x00, 0x0000);
    g_rzp.budget = 5;
    g_rzp.runSlice();  // the plot option and y = 0; the tables built
}

void BM_PlotHorizontalRuns4bpp(benchmark::State& state) {
    RzpMachine m;
    placeRows(m);
    constexpr int32_t kRows = 1024;
    benchgoal::atLeast(state, "pixels_per_s", 30e6);
    for (auto _ : state) {
        g_rzp.run(kRows * kRowSteps);
        benchmark::DoNotOptimize(m.ram()[0]);
    }
    state.counters["pixels_per_s"] = benchmark::Counter(double(state.iterations()) * kRows * 256, benchmark::Counter::kIsRate);
    state.counters["emulated_worst_per_s"] = 534.0 * 2 * kLines * 60;
}
BENCHMARK(BM_PlotHorizontalRuns4bpp);

// A whole row pending, drawn by the current writer: what a flush does.
void BM_FlushSpan256(benchmark::State& state) {
    RzpMachine m;
    g_rzp.regs[0x3A] = uint8_t(0x18 | state.range(0));
    g_rzp.regs[0x38] = 0;
    g_rzp.budget = 1;
    g_rzp.plotFlags = uint32_t(state.range(1)) << 16 | uint32_t(state.range(2));
    g_rzp.updatePlotMode();
    g_rzp.regs[0x30] |= 0x20;
    g_rzp.runSlice();  // builds the tables (the one step runs a no-operation)
    const RZP::PixelWriter writer = g_rzp.pixelWriter;
    g_rzp.spanStart = 5 << 16 | 0;
    g_rzp.spanEnd = 5 << 16 | 255;
    benchgoal::atMost(state, "ns", 150);
    for (auto _ : state) {
        (g_rzp.*writer)();
        benchmark::ClobberMemory();
    }
}
// Depth, colour, option: the three normal writers, the normal writer with dither patterns (both
// nibbles set) and the two dithered writers (one nibble zero).
BENCHMARK(BM_FlushSpan256)
    ->ArgNames({"depth", "colour", "option"})
    ->Args({0, 0x05, 0})
    ->Args({1, 0x05, 0})
    ->Args({3, 0xA5, 0})
    ->Args({1, 0xA5, 2})
    ->Args({0, 0x30, 2})
    ->Args({1, 0x30, 2});

// Frames of 262 slices at the default budget over the row program: the tables stay as built.
void BM_TableRebuildsPerFrame(benchmark::State& state) {
    RzpMachine m;
    placeRows(m);
    g_rzp.budget = 289;
    uint64_t frames = 0;
    const uint32_t before = g_rzp.pixelTableBuilds;
    benchgoal::atMost(state, "table_rebuilds_per_frame", 0);
    for (auto _ : state) {
        for (int line = 0; line < kLines; ++line) g_rzp.runSlice();
        ++frames;
    }
    state.counters["table_rebuilds_per_frame"] = double(g_rzp.pixelTableBuilds - before) / double(frames);
}
BENCHMARK(BM_TableRebuildsPerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
