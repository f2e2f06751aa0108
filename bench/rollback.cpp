// CloseEntry at a segment boundary: the " Total" comment, the copy of the segment text with its
// "# Sha1 " line and, with the padecho fixture machine loaded, the capture of the machine into the
// next entry. Goal: at most 1 ms inside the boundary frame.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"


#include "base/tests/ProgramFolder.h"
#include "bench/FixtureMachine.h"
#include "emulator/apu/AudioOutput.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/rollback/RollbackRecorder.h"

namespace {

void recordAMinute(RollbackRecorder& recorder) {
    recorder.log.Begin();
    for (int frame = 0; frame < 3600; ++frame) {
        recorder.log.WriteChannel(recorder.log.FindChannel("V"), float(frame / 5 % 7 * 16));
        recorder.log.EndFrame();
    }
}

void BM_CloseEntryOfAMinuteSegment(benchmark::State& state) {
    RollbackRecorder recorder;
    recorder.NextEntry();
    benchgoal::atMost(state, "ms", 1);
    for (auto _ : state) {
        state.PauseTiming();
        recordAMinute(recorder);
        state.ResumeTiming();
        recorder.CloseEntry();
    }
}
BENCHMARK(BM_CloseEntryOfAMinuteSegment)->Unit(benchmark::kMicrosecond);

// The same with a machine: every close captures it (the six entries' snapshot storage is made by the
// first captures and reused afterwards).
void BM_CloseEntryWithTheMachineCapture(benchmark::State& state) {
    fixturemachine::FixtureImage image;
    if (!loadFixtureMachine(image, PADECHO_IMAGE, 60)) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    auto recorder = std::make_unique<RollbackRecorder>();
    rollbackseams::captureSnapshot(recorder->NextEntry());
    for (uint32_t i = 0; i < RollbackRecorder::kRingSize; ++i)
        recorder->CloseEntry();
    benchgoal::atMost(state, "ms", 1);
    for (auto _ : state) {
        state.PauseTiming();
        recordAMinute(*recorder);
        state.ResumeTiming();
        recorder->CloseEntry();
    }
    recorder.reset();
    g_kmrdEmu.Unload();
}
BENCHMARK(BM_CloseEntryWithTheMachineCapture)->Unit(benchmark::kMicrosecond);

} // namespace
