// CloseEntry at a segment boundary: the " Total" comment, the copy of the segment text with its
// "# Sha1 " line. The machine capture is not included (it joins with the state units).
#include <benchmark/benchmark.h>

#include "emulator/shell/rollback/RollbackRecorder.h"

static void BM_CloseEntryOfAMinuteSegment(benchmark::State& state) {
    RollbackRecorder recorder;
    recorder.NextEntry();
    for (auto _ : state) {
        state.PauseTiming();
        recorder.log.Begin();
        for (int frame = 0; frame < 3600; ++frame) {
            recorder.log.WriteChannel(recorder.log.FindChannel("V"), float(frame / 5 % 7 * 16));
            recorder.log.EndFrame();
        }
        state.ResumeTiming();
        recorder.CloseEntry();
    }
}
BENCHMARK(BM_CloseEntryOfAMinuteSegment)->Unit(benchmark::kMicrosecond);
