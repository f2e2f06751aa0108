// The statistics and DetectFlash of one flash filter on 256 x 224: at most 0.6 ms (3 x 3) and 0.9 ms
// (5 x 5) per frame on one core, with no allocation per frame.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "TarzicBenchCommon.h"
#include "emulator/video/flash/Tarzic.h"

namespace {

template <class Filter> void detect(benchmark::State& state, Filter* filter, double goalMs) {
    tarzicbench::CountingAllocator allocator;
    zund::g_globalAllocator = &allocator;
    if (!filter->Configure(256, 224, 256, 0)) state.SkipWithError("configure");
    auto frames = tarzicbench::clip();
    const uint64_t before = allocator.count.load();
    size_t i = 0;
    benchgoal::atMost(state, "ms", goalMs);
    for (auto _ : state) {
        filter->gatherStatistics(frames[i++ % frames.size()].data(), zund::PixelPath::Vector);
        filter->firstStatistics();
        filter->DetectFlash();
        benchmark::DoNotOptimize(filter->decision);
    }
    state.counters["allocations"] = double(allocator.count.load() - before);
    if (allocator.count.load() != before) state.SkipWithError("a frame allocated");
    zund::destroyTarzic(filter);
    zund::g_globalAllocator = nullptr;
}

void BM_DetectSmall(benchmark::State& state) {
    detect(state, zund::createTarzic33(), 0.6);
}
void BM_DetectLarge(benchmark::State& state) {
    detect(state, zund::createTarzic55(), 0.9);

}
BENCHMARK(BM_DetectSmall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectLarge)->Unit(benchmark::kMicrosecond);

} // namespace
