// ProcessFrame of the flash filters on 256 x 224: at most 1.0 ms (3 x 3) and 1.5 ms (5 x 5) per frame
// on one core in each mode, the set with selector 2 at most 2 ms; no allocation per frame.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "TarzicBenchCommon.h"
#include "emulator/video/flash/FlashFilterSet.h"
#include "emulator/video/flash/Tarzic.h"

namespace {

// Installs a counting allocator as the global one, configures 256 x 224 with a 256 stride and uses
// the benchmark argument as the mode. Only ProcessFrame is timed. The allocation count taken after
// setup must be unchanged at the end, so only per-frame allocations fail the run.
template <class Filter> void processFrames(benchmark::State& state, Filter* filter, double goalMs) {
    tarzicbench::CountingAllocator allocator;
    zund::g_globalAllocator = &allocator;
    if (!filter->Configure(256, 224, 256, 0)) state.SkipWithError("configure");
    filter->SetMode(uint32_t(state.range(0)));
    auto frames = tarzicbench::clip();
    std::vector<uint8_t> picture(frames[0].size());
    const uint64_t before = allocator.count.load();
    size_t i = 0;
    int64_t decisions = 0;
    benchgoal::atMost(state, "ms", goalMs);
    for (auto _ : state) {
        state.PauseTiming();
        // Cycles through the clip frames in turn; copying a fresh frame into the same buffer stays
        // outside the timing.
        picture = frames[i++ % frames.size()];
        state.ResumeTiming();
        filter->ProcessFrame(picture.data());
        // Sums the filter's decision over every frame and reports it as decided_frames.
        decisions += filter->decision;
    }
    state.counters["decided_frames"] = double(decisions);
    if (allocator.count.load() != before) state.SkipWithError("a frame allocated");
    zund::destroyTarzic(filter);
    // Restores the global allocator, because the counting one is a local that is about to go away.
    zund::g_globalAllocator = nullptr;
}

void BM_ProcessFrameSmall(benchmark::State& state) {
    processFrames(state, zund::createTarzic33(), 1.0);
}
void BM_ProcessFrameLarge(benchmark::State& state) {
    processFrames(state, zund::createTarzic55(), 1.5);

}

// The filter set in mode 3 with selector 2, timed per frame the same way, without an allocation
// count.
void BM_SetSelectorTwo(benchmark::State& state) {
    FlashFilterSet* set = createFlashFilterSet();
    if (set == nullptr || !set->Configure(256, 224, 256, 0)) state.SkipWithError("set");
    set->SetMode(3);
    set->selector = 2;
    auto frames = tarzicbench::clip();
    std::vector<uint8_t> picture(frames[0].size());
    size_t i = 0;
    benchgoal::atMost(state, "ms", 2);
    for (auto _ : state) {
        state.PauseTiming();
        picture = frames[i++ % frames.size()];
        state.ResumeTiming();
        set->ProcessFrame(picture.data());
    }
    destroyFlashFilterSet(set);
}

// DenseRange(0, 3) runs modes 0 through 3.
BENCHMARK(BM_ProcessFrameSmall)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessFrameLarge)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetSelectorTwo)->Unit(benchmark::kMicrosecond);

} // namespace
