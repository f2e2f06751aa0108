// The emulator object's frame step against the console's own: KMRDEmu::RunFrame may add at most
// 5 us per frame over System::runFrame and must not allocate.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <new>

#include "base/tests/ProgramFolder.h"
#include "emulator/apu/AudioOutput.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/fuzz/FixtureMachine.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

void runFrames(benchmark::State& state, bool throughEmulator) {
    AudioOutput::s_noAudio = 1;
    static fixturemachine::FixtureImage image(zund::besideProgram(LOADCHECK_IMAGE));
    if (image.length == 0 || g_kmrdEmu.Load(image.bytes.data(), image.length, nullptr) != 0) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    KMRD::System& sys = *KMRDEmuCore::s_system;
    uint64_t frameAllocations = 0;
    for (auto _ : state) {
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        if (throughEmulator)
            emulateOneFrame();
        else
            sys.runFrame();
        frameAllocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    benchgoal::atMost(state, "allocations_per_frame", 0);
    if (throughEmulator)
        benchgoal::timeOverBase(state, 1, 5);
    else
        benchgoal::base(state, 1);
    state.counters["allocations_per_frame"] = double(frameAllocations) / double(state.iterations());
    if (frameAllocations != 0) state.SkipWithError("a frame allocated");
    g_kmrdEmu.Unload();
}

void BM_SystemRunFrame(benchmark::State& state) { runFrames(state, false); }
void BM_EmulateOneFrame(benchmark::State& state) { runFrames(state, true); }

BENCHMARK(BM_SystemRunFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmulateOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

// Counts every allocation of the process; the frames must add none. (GCC sees malloc behind the
// replaced operator new and flags the matching free.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
