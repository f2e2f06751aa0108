// The flashing filters and the flicker analysis on one frame: each FlashingFilter method at most 1 ms,
// the flicker analysis at most 1.5 ms; no allocation per frame.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "emulator/video/flash/lqphoto/FlashingFilter.h"
#include "emulator/video/flash/lqphoto/FlickerAnalysis.h"
#include "emulator/video/flash/lqphoto/Rgb565Frames.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

std::vector<std::vector<uint32_t>> workingPictures() {
    std::vector<std::vector<uint32_t>> frames;
    for (int f = 0; f < 2; ++f) {
        std::vector<uint32_t> w(512 * 512);
        for (size_t i = 0; i < w.size(); ++i) w[i] = uint32_t((i * 2654435761u) ^ (f ? 0xFFFFFF00u : 0)) | 0xFFu;
        frames.push_back(std::move(w));
    }
    return frames;
}

template <class Run> void frames(benchmark::State& state, Run run, double goalMs = 1.0) {
    benchgoal::atMost(state, "ms", goalMs);
    auto pictures = workingPictures();
    std::vector<uint32_t> output(512 * 512);
    lqphoto::resetRgb565Frames();
    const uint64_t before = g_allocations.load();
    size_t i = 0;
    for (auto _ : state) {
        run(pictures[i++ % 2].data(), output.data());
        lqphoto::rgb565Frames().flip();
    }
    if (g_allocations.load() != before) state.SkipWithError("a frame allocated");
}

void BM_RiseFilter(benchmark::State& state) {
    frames(state, [](const uint32_t* in, uint32_t* out) {
        lqphoto::FlashingFilter::IntegrateMotionBlurRiseFilter(in, out, 2, 4, 224, 0.82f);
    });
}
void BM_RiseLineFilter(benchmark::State& state) {
    frames(state, [](const uint32_t* in, uint32_t* out) {
        lqphoto::FlashingFilter::IntegrateMotionBlurRiseLineFilter(in, out, 232, 3);
    });
}
void BM_MotionBlurFilter(benchmark::State& state) {
    frames(state, [](const uint32_t* in, uint32_t* out) {
        lqphoto::FlashingFilter::IntegrateMotionBlurFilter(in, out, 7.0f, 203, 0.9f, 0);
    });
}
void BM_FlickerAnalysis(benchmark::State& state) {
    lqphoto::resetFlickerAnalysis();
    lqphoto::flickerAnalysis().configureForTitle(4278);
    frames(state, [](const uint32_t* in, uint32_t*) { lqphoto::flickerAnalysis().Run(in); }, 1.5);

}

BENCHMARK(BM_RiseFilter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RiseLineFilter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MotionBlurFilter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlickerAnalysis)->Unit(benchmark::kMicrosecond);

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
