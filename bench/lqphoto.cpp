// ApplyLqPhoto on a 256 x 224 picture: at most 1 ms per frame for effects 2, 3, 11, 13 and 16, with
// no allocation per frame.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "emulator/video/flash/lqphoto/ApplyLqPhoto.h"
#include "emulator/video/flash/lqphoto/LqPhotoState.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

void effectFrames(benchmark::State& state) {
    std::vector<uint32_t> working(512 * 512), output(512 * 512);
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < 4; ++f) {
        std::vector<uint8_t> p(256 * 224 * 4);
        for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t((i * 7 + size_t(f) * 91) ^ (i >> 9));
        frames.push_back(std::move(p));
    }
    lqphoto::resetState();
    lqphoto::LqPhotoState& s = lqphoto::state();
    const uint32_t effect = uint32_t(state.range(0));
    uint64_t frameAllocations = 0;
    size_t i = 0;
    for (auto _ : state) {
        // What the title's hook would choose: the settings of a title using the effect.
        s.effectType = effect;
        s.factor = 0.878f;
        s.rateLimit = 0.026f;
        s.rangeLow = 0.022f;
        s.rangeHigh = 0.723f;
        s.diffThreshold = 63;
        s.redWeight = 1;
        s.countThreshold = 256 * 224 / 4;
        s.brightnessCap = 255;
        s.columnLayout = 2;
        s.blendCurrent = s.blendPrevious = 0.38f;
        s.height = 448;
        const uint64_t before = g_allocations.load();
        benchmark::DoNotOptimize(lqphoto::ApplyLqPhoto(frames[i++ % frames.size()].data(), 1, 224,
                                                       {working.data(), output.data()}, nullptr));
        frameAllocations += g_allocations.load() - before;
    }
    state.counters["allocations"] = double(frameAllocations);
    benchgoal::atMost(state, "allocations", 0);
    benchgoal::atMost(state, "ms", 1);

    if (frameAllocations != 0) state.SkipWithError("a frame allocated");
}

BENCHMARK(effectFrames)->Arg(2)->Arg(3)->Arg(11)->Arg(13)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace

// Counts every allocation of the process; the frames must add none. The replacement pairs malloc with
// free on purpose, which GCC's inlined view of the call sites takes for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
