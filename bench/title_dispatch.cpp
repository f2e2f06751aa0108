// Emulated frames per second of one workload (emulator/titles/tests/cartridges/dispatch.s: loads,
// stores, branches, JSR/RTS, REP/SEP and MVN, never waiting) loaded as title 4363, whose handler set is
// the largest (17 opcode variants and its own step function), and as title 4000, which has none.
// Goal: title 4363 at least 0.95x the frames per second of title 4000, and no allocation per frame.
// Until the family of title 4363 is built its registry slots are empty and the figure measures the
// title's settings and step slot alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "base/tests/ProgramFolder.h"
#include "emulator/titles/tests/TitleRig.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

void runFrames(benchmark::State& state, uint16_t title) {
    KMRD::testing::TitleRig rig(zund::besideProgram(TITLE_DISPATCH_BIN), {.titleNumber = title});
    if (!rig.loaded()) {
        state.SkipWithError(rig.error().c_str());
        return;
    }
    rig.runFrames(1);  // warm up
    uint64_t frameAllocations = 0;
    for (auto _ : state) {
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        rig.system().runFrame();
        frameAllocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    const double frames = double(state.iterations());
    state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["allocations_per_frame"] = double(frameAllocations) / frames;
    if (frameAllocations != 0) state.SkipWithError("a frame allocated");
}

void BM_TitleDispatch(benchmark::State& state) { runFrames(state, uint16_t(state.range(0))); }

BENCHMARK(BM_TitleDispatch)->Arg(4000)->Arg(4363)->Unit(benchmark::kMicrosecond);

}  // namespace

// Counts every allocation of the process; the frames must add none. The replacement pairs malloc with
// free on purpose, which GCC's inlined view of the call sites takes for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
