// The graphics coprocessor's polling loops. Frames of rzpwait (title 4667, descriptor A) while the
// main CPU waits for the coprocessor, with the frame runner's fast path on and off; goal: on at most
// 0.5 x off. The recognition in a $3030 read that matches no site, for a title without sites and for
// a title with sites at another program counter; goal: at most 20 ns a read.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/System.h"
#include "emulator/cpu/testing/TestLoader.h"

namespace {

using KMRD::System;

// Frames timed per load: the first frame starts the coprocessor and reaches the loop; the wait
// lasts about six frames at title 4667's budget.
constexpr int kWaitFrames = 4;

std::unique_ptr<KMRD::testing::TestConsole> loadWait(uint16_t title) {
    std::ifstream file(zund::besideProgram(RZPWAIT_BIN), std::ios::binary);
    std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto console = std::make_unique<KMRD::testing::TestConsole>();
    if (image.empty() || !console->loadImage(image, KMRD::testing::loadSettingsFor({title, 20, 12}))) return nullptr;
    return console;
}

void BM_WaitFrames(benchmark::State& state) {
    System::s_waitLoopFastPath = state.range(0) != 0;
    int64_t frames = 0;
    if (state.range(0) == 0)
        benchgoal::base(state, 1);
    else
        benchgoal::timeVsBase(state, 1, 0.5);
    for (auto _ : state) {
        state.PauseTiming();
        auto console = loadWait(4667);
        if (!console) {
            state.SkipWithError("rzpwait did not load");
            break;
        }
        System& sys = console->system();
        sys.runFrame();
        state.ResumeTiming();
        for (int i = 0; i < kWaitFrames; ++i) sys.runFrame();
        state.PauseTiming();
        // Every timed frame was inside the wait: the program has not marked its end.
        if (sys.workRam[0x16] != 0) state.SkipWithError("the wait ended inside the timed frames");
        console.reset();
        state.ResumeTiming();
        frames += kWaitFrames;
    }
    System::s_waitLoopFastPath = true;
    state.counters["frame"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WaitFrames)->ArgName("fastPath")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StatusReadWithoutSite(benchmark::State& state) {
    auto console = loadWait(uint16_t(state.range(0)));
    if (!console) {
        state.SkipWithError("rzpwait did not load");
        return;
    }
    console->system().programCounter = 0x7E1234;
    benchgoal::atMost(state, "ns", 20);
    for (auto _ : state) benchmark::DoNotOptimize(KMRD::g_rzp.readRegister(0x3030));
    if (console->system().waitLoopDescriptor != 0) state.SkipWithError("a site matched");
}
BENCHMARK(BM_StatusReadWithoutSite)->ArgName("title")->Arg(4000)->Arg(4669);

}  // namespace
