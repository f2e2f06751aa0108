// The $7F40 coprocessor's cost. Idle: demo-mode1 as a cartridge that carries the coprocessor (six
// runner calls after every main-CPU instruction, each one byte test) against the plain cartridge, the
// two run alternately 600 frames at a time and are timed by the thread's CPU time (the machine is
// shared); goal: at least 0.97 of the plain frames per second.
// Interpreted: the calculation cartridge's program restarted whenever it halts, runner steps alone;
// goal: at least 50 M instructions per second (the console runs about 5 M a second).
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <ctime>

#include "base/tests/ProgramFolder.h"
#include "emulator/cpu/System.h"
#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/shell/fuzz/FixtureMachine.h"

namespace {

constexpr int kFrames = 600;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// CPU seconds for kFrames frames of an image from power-on; negative when it does not load or the
// coprocessor did not stay idle.
double framesSeconds(const char* path) {
    fixturemachine::FixtureImage image(zund::besideProgram(path));
    if (!fixturemachine::loadFixtureMachine(image)) return -1;
    const double start = threadSeconds();
    for (int frame = 0; frame < kFrames; ++frame) {
        g_kmrdEmu.RunFrame();
        KMRD::SoundDSP& dsp = KMRDEmuCore::s_system->audio.dsp;
        dsp.storeRingRead(uint16_t(dsp.loadRingWrite()));
    }
    const double seconds = threadSeconds() - start;
    const bool idle = KMRDEmuCore::s_system->coprocessor7F40.busy == 0;
    g_kmrdEmu.Unload();
    return idle ? seconds : -1;
}

void idleCoprocessorFrames(benchmark::State& state) {
    double plain = 0, carrying = 0;
    for (auto _ : state) {
        const double a = framesSeconds(DEMO_MODE1_IMAGE);
        const double b = framesSeconds(DEMO_MODE1_C7F40_IMAGE);
        if (a < 0 || b < 0) {
            state.SkipWithError("a cartridge did not load, or the coprocessor was started");
            return;
        }
        plain += a;
        carrying += b;
    }
    const double frames = double(kFrames) * double(state.iterations());
    state.counters["plain_frames_per_s"] = frames / plain;
    state.counters["c7f40_frames_per_s"] = frames / carrying;
    state.counters["ratio"] = plain / carrying;
    benchgoal::atLeast(state, "ratio", 0.97);
}

void interpretedInstructions(benchmark::State& state) {
    KMRD::testing::TestConsole console;
    const KMRD::LoadSettings settings = KMRD::testing::loadSettingsFor({.titleNumber = 4000, .chipKind = 4});
    if (!console.loadFile(zund::besideProgram(C7F40_CALC_BIN), settings)) {
        state.SkipWithError(console.error().c_str());
        return;
    }
    KMRD::Coprocessor7F40& coprocessor = console.system().coprocessor7F40;
    constexpr int kSteps = 1 << 20;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) {
            coprocessor.runProgram();
            if (coprocessor.busy == 0) coprocessor.write8(0x7F4F, 0);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
    state.counters["instructions_per_s"] = benchmark::Counter(double(state.iterations()) * kSteps, benchmark::Counter::kIsRate);
    benchgoal::atLeast(state, "instructions_per_s", 50e6);

}

BENCHMARK(idleCoprocessorFrames)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(interpretedInstructions)->Unit(benchmark::kMillisecond);

} // namespace
