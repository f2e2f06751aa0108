// The hooked run loops of the three title groups against the plain accelerator loop, on one image
// whose accelerator never reaches a hook (kx1_hooks.s: a copy loop in bank $00, the main CPU looping on
// loads and stores). Goal: each group's frame time at most 1.1x that of System::runLoopKX1.
// The image is loaded once as title 4000 with chip kind 6 and each loop is called directly, so every
// variant runs the same instructions at the same times.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "base/tests/ProgramFolder.h"
#include "emulator/cpu/testing/TestLoader.h"

namespace {

using Loop = void (KMRD::System::*)();

void runLoopFrames(benchmark::State& state, Loop loop) {
    using namespace KMRD;
    const LoadSettings settings = testing::loadSettingsFor({.titleNumber = 4000, .chipKind = 6});
    testing::TestConsole console;
    if (!console.loadFile(zund::besideProgram(KX1_HOOKS_BENCH_BIN), settings)) {
        state.SkipWithError(console.error().c_str());
        return;
    }
    System& sys = console.system();
    for (int frame = 0; frame < 3; ++frame) sys.runFrame();  // warm up, the accelerator running
    if (sys.kx1.held) {
        state.SkipWithError("the accelerator is held");
        return;
    }
    for (auto _ : state) {
        (sys.*loop)();
        sys.frameDone = 0;
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (loop == &KMRD::System::runLoopKX1)
        benchgoal::base(state, 1);
    else
        benchgoal::timeVsBase(state, 1, 1.1);

}

void BM_LoopKX1(benchmark::State& state) { runLoopFrames(state, &KMRD::System::runLoopKX1); }
void BM_LoopTitles4252(benchmark::State& state) { runLoopFrames(state, &KMRD::System::runLoopTitles4252); }
void BM_LoopTitles4255(benchmark::State& state) { runLoopFrames(state, &KMRD::System::runLoopTitles4255); }
void BM_LoopTitles4258(benchmark::State& state) { runLoopFrames(state, &KMRD::System::runLoopTitles4258); }

BENCHMARK(BM_LoopKX1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopTitles4252)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopTitles4255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopTitles4258)->Unit(benchmark::kMicrosecond);

}  // namespace
