// Emulated frames per second of a CPU-bound program (fixtures/busy.s: loads, stores, ADC, branches,
// JSR/RTS, never waiting) with the stand-in sound CPU. Goals: at least 2,000 frames a second (about
// 33x the 60 Hz rate), no allocation per frame, and at most 1.15x the frame time when a per-title
// step function sits in the step slot (it is then reached by an indirect call).
// On an accelerator cartridge (chip kind 6) whose accelerator stays held, the accelerator loop adds
// the held test and the interrupt advance after each main-CPU instruction: at most 1.05x the frame
// time of the same image run by the plain loop (FrameAcceleratorHeld against FrameAcceleratorAbsent,
// which clears the fitted flag after the load, so both run the same instructions at the same times).
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "base/tests/ProgramFolder.h"
#include "emulator/cpu/TitleTable.h"
#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/titles/PrepareTitle.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

// A per-title step as the per-title code builds them: the default step plus the hold-counter
// countdown.
struct TitleStep : KMRD::CPU {
    void step4265() {
        KMRD::System& sys = system();
        if (sys.interruptHoldOff > 0) --sys.interruptHoldOff;
        KMRD::CPU::step();
    }
};

enum class Accelerator { None, Held, Absent };

void runFrames(benchmark::State& state, uint16_t title, Accelerator accelerator = Accelerator::None) {
    using namespace KMRD;
    const uint8_t chipKind = accelerator == Accelerator::None ? 0 : 6;
    // The title's own code is registered by loadSettingsFor; the benchmark's step goes over it.
    const LoadSettings settings = testing::loadSettingsFor({.titleNumber = title, .chipKind = chipKind});
    if (title == 4265) registerTitleStep(4265, static_cast<CPU::Handler>(&TitleStep::step4265));
    testing::TestConsole console;
    if (!console.loadFile(zund::besideProgram(FIXTURE_BUSY_BIN), settings)) {
        state.SkipWithError(console.error().c_str());
        return;
    }
    System& sys = console.system();
    if (accelerator == Accelerator::Absent) System::s_load.acceleratorFitted = 0;  // the plain loop
    if (accelerator == Accelerator::Held && !sys.kx1.held) {
        state.SkipWithError("the accelerator is not held");
        return;
    }
    const bool titleStep = sys.stepFunction != static_cast<CPU::Handler>(&CPU::step);
    if (titleStep != (title == 4265)) {
        state.SkipWithError("the step slot does not hold the expected step function");
        return;
    }
    sys.runFrame();  // warm up
    uint64_t frameAllocations = 0;
    for (auto _ : state) {
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        sys.runFrame();
        frameAllocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    const double frames = double(state.iterations());
    state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["allocations_per_frame"] = double(frameAllocations) / frames;
    benchgoal::atMost(state, "allocations_per_frame", 0);
    if (accelerator == Accelerator::None) {
        benchgoal::atLeast(state, "frames_per_second", 2000);
        if (title == 4265)
            benchgoal::timeVsBase(state, 1, 1.15);
        else
            benchgoal::base(state, 1);
    } else if (accelerator == Accelerator::Held) {
        benchgoal::timeVsBase(state, 2, 1.05);
    } else {
        benchgoal::base(state, 2);
    }

    if (frameAllocations != 0) state.SkipWithError("a frame allocated");
    titles::useTitleFamilies(titles::builtInTitleFamilies());  // the families' own handlers again
}

void BM_FrameDefaultStep(benchmark::State& state) { runFrames(state, 4000); }
void BM_FrameTitleStep(benchmark::State& state) { runFrames(state, 4265); }
void BM_FrameAcceleratorHeld(benchmark::State& state) { runFrames(state, 4000, Accelerator::Held); }
void BM_FrameAcceleratorAbsent(benchmark::State& state) { runFrames(state, 4000, Accelerator::Absent); }

BENCHMARK(BM_FrameDefaultStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTitleStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameAcceleratorHeld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameAcceleratorAbsent)->Unit(benchmark::kMicrosecond);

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
