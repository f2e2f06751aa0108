// Whole emulated frames of the demo cartridges through the emulator object (CPU, events, DMA/HDMA,
// sound CPU, DSP, picture unit, frame export; no window), 600 frames from power-on. Reports the
// mean and worst time per frame, the speed against real time (16.64 ms a frame) and allocations
// per frame. Goals: demo-mode1 and demo-mode7 each at most 0.25 ms a frame on average and 1 ms at
// worst on one quiet core, at most 2.0 M host instructions a frame (callgrind), no allocation.
// The stall cartridges (STP; a wait on the sound CPU without NMI) must finish their frames too (probes
// without a time goal).

// rzpplot keeps the graphics coprocessor plotting in every slice of every frame: at most 1.5 ms a
// frame more than demo-mode1. kx1-selftest runs the main CPU and the accelerator together (the
// accelerator's work in its first frames, then both resting): at most 3 ms a frame.
//
// `bench_console_frame --profile IMAGE` runs the 600 frames once, outside the benchmark library,
// inside profiledFrames() (tools/frame-profile counts only that function under callgrind).
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <algorithm>
#include <string_view>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "base/tests/ProgramFolder.h"
#include "emulator/apu/AudioOutput.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/fuzz/FixtureMachine.h"

namespace {

constexpr int kFrames = 600;
constexpr double kRealFrameMs = 16.64;

std::atomic<uint64_t> g_allocations{0};

// Takes the frame's sound out of the ring as the audio callback would.
void drainSound() {
    KMRD::SoundDSP& dsp = KMRDEmuCore::s_system->audio.dsp;
    dsp.storeRingRead(uint16_t(dsp.loadRingWrite()));
}

void consoleFrames(benchmark::State& state, const char* path) {
    AudioOutput::s_noAudio = 1;
    // The image (a path from this program's folder) as start-up holds it.
    fixturemachine::FixtureImage image(zund::besideProgram(path));
    double worstMs = 0, totalMs = 0;
    uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (image.length == 0 || g_kmrdEmu.Load(image.bytes.data(), image.length, nullptr) != 0) {
            state.SkipWithError("the cartridge did not load");
            return;
        }
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            const uint64_t before = g_allocations.load(std::memory_order_relaxed);
            const auto start = std::chrono::steady_clock::now();
            g_kmrdEmu.RunFrame();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            allocations += g_allocations.load(std::memory_order_relaxed) - before;
            worstMs = std::max(worstMs, ms);
            totalMs += ms;
            drainSound();
        }
        frames += kFrames;
        state.PauseTiming();
        g_kmrdEmu.Unload();
        state.ResumeTiming();
    }
    const double meanMs = totalMs / double(frames);
    state.counters["mean_ms"] = meanMs;
    state.counters["worst_ms"] = worstMs;
    state.counters["x_real_time"] = kRealFrameMs / meanMs;
    state.counters["allocations_per_frame"] = double(allocations) / double(frames);
    benchgoal::atMost(state, "allocations_per_frame", 0);
    const std::string_view imagePath(path);
    if (imagePath == DEMO_MODE1_IMAGE || imagePath == DEMO_MODE7_IMAGE) {
        benchgoal::atMost(state, "mean_ms", 0.25);
        benchgoal::atMost(state, "worst_ms", 1.0);
        benchgoal::atMost(state, "instructions_per_frame", 2.0e6);
    }
    // rzpplot: at most 1.5 ms a frame more than demo-mode1 (the times are of kFrames frames each).
    if (imagePath == DEMO_MODE1_IMAGE) benchgoal::base(state, 1);
    if (imagePath == RZPPLOT_IMAGE) benchgoal::timeOverBase(state, 1, 1500.0 * kFrames);


}

BENCHMARK_CAPTURE(consoleFrames, demo_mode1, DEMO_MODE1_IMAGE)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(consoleFrames, demo_mode7, DEMO_MODE7_IMAGE)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(consoleFrames, rzpplot, RZPPLOT_IMAGE)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(consoleFrames, kx1_selftest, KX1_SELFTEST_IMAGE)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(consoleFrames, stall_stop, DEMO_STALL_STOP_IMAGE)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(consoleFrames, stall_wait, DEMO_STALL_WAIT_IMAGE)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The frames tools/frame-profile measures.
extern "C" __attribute__((noinline)) void profiledFrames() {
    for (int frame = 0; frame < kFrames; ++frame) {
        g_kmrdEmu.RunFrame();
        drainSound();
    }
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--profile") == 0) {
        AudioOutput::s_noAudio = 1;
        fixturemachine::FixtureImage image(argv[2]);  // a path given by the user, as it stands
        if (image.length == 0 || g_kmrdEmu.Load(image.bytes.data(), image.length, nullptr) != 0) {
            std::fprintf(stderr, "bench_console_frame: cannot load %s\n", argv[2]);
            return 1;
        }
        profiledFrames();
        g_kmrdEmu.Unload();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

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
