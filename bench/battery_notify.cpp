// The battery-save writer's cost on the emulation thread. Goals: notifySramWriter at most 10 us per
// frame plus one RAM copy per change; with fsync held 200 ms by the fault hook the frame times stay
// as without it, since all file work runs on the writer thread.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/tests/ProgramFolder.h"
#include "emulator/apu/AudioOutput.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/BatterySaveFile.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/fuzz/FixtureMachine.h"

namespace {

fixturemachine::FixtureImage s_image;
std::string s_directory;

bool load() {
    if (s_image.length == 0) {
        s_image = fixturemachine::FixtureImage(zund::besideProgram(SRAMWRITER_IMAGE));
        char pattern[] = "/tmp/battery_notify.XXXXXX";
        if (mkdtemp(pattern) == nullptr) return false;
        s_directory = pattern;
    }
    AudioOutput::s_noAudio = 1;
    g_settings.sramFile = s_directory + "/s.sav";
    return g_kmrdEmu.Load(s_image.bytes.data(), s_image.length, nullptr) == 0;
}

bool slowFsync(SramWriteStep step) {
    if (step == SramWriteStep::Fsync) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return false;
}

// notifySramWriter alone; `changeEvery` > 0 marks a RAM write in every changeEvery-th frame, so the
// copy of the RAM (and a file write on the other thread) follows each change.
void notify(benchmark::State& state, int changeEvery) {
    if (!load()) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    KMRD::System& sys = *KMRDEmuCore::s_system;
    benchgoal::atMost(state, "us", 10);
    int frame = 0;
    for (auto _ : state) {
        sys.sramWritten = changeEvery > 0 && ++frame % changeEvery == 0 ? 1 : 0;
        notifySramWriter();
    }
    g_kmrdEmu.Unload();
}

// Whole frames (runFrame + notify) with a change every 10 frames; the counter is the slowest frame.
void frames(benchmark::State& state, bool delayFsync) {
    if (!load()) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    setSramWriteFaultHook(delayFsync ? slowFsync : nullptr);
    KMRD::System& sys = *KMRDEmuCore::s_system;
    int frame = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sys.runFrame();
        if (++frame % 10 == 0) {
            sys.cartridgeRam[frame & 0xFF] = uint8_t(frame);
            sys.sramWritten = 1;
        }
        notifySramWriter();
        slowest = std::max(slowest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["slowest_frame_us"] = slowest;
    state.counters["writes"] = double(sramWriteAttempts());
    // The frames with fsync held stay as without it: compared with the plain run (ratio 1.1 for noise).
    if (delayFsync)
        benchgoal::timeVsBase(state, 1, 1.1);
    else
        benchgoal::base(state, 1);

    g_kmrdEmu.Unload();
    setSramWriteFaultHook(nullptr);
}

void BM_NotifyIdle(benchmark::State& state) { notify(state, 0); }
void BM_NotifyChangeEvery10(benchmark::State& state) { notify(state, 10); }
void BM_FramesPlainFsync(benchmark::State& state) { frames(state, false); }
void BM_FramesFsyncHeld200ms(benchmark::State& state) { frames(state, true); }

BENCHMARK(BM_NotifyIdle);
BENCHMARK(BM_NotifyChangeEvery10);
BENCHMARK(BM_FramesPlainFsync)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramesFsyncHeld200ms)->Iterations(600)->Unit(benchmark::kMicrosecond);

} // namespace
