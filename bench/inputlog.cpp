// 216,000 frames (an hour) recorded into the global log's text: ten channels written with unchanged
// values every frame, then the frame end. Goal: no reallocation of the text after the first frame
// (counted). The frame ends alone are a probe without a goal.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"
#include "emulator/shell/input/InputLog.h"

static void BM_RecordAnHourOfUnchangedFrames(benchmark::State& state) {
    const char* names[] = {"TrellA", "TrellB", "TrellC", "TrellD", "Reset", "Shot", "Resume", "Save", "V", "W"};
    int64_t reallocations = 0;
    for (auto _ : state) {
        InputLog log;
        log.Begin();
        const char* buffer = nullptr;
        for (int frame = 0; frame < 216000; ++frame) {
            log.PlayFrame();
            for (const char* name : names) log.WriteChannel(log.FindChannel(name), 0.0f);
            log.EndFrame();
            if (log.text.get() != buffer) {
                reallocations += frame > 0 ? 1 : 0;
                buffer = log.text.get();
            }
        }
        benchmark::DoNotOptimize(log.writeEnd);
    }
    state.counters["reallocations_per_hour"] = double(reallocations) / double(state.iterations());
    benchgoal::atMost(state, "reallocations_per_hour", 0);
}
BENCHMARK(BM_RecordAnHourOfUnchangedFrames)->Unit(benchmark::kMillisecond);

// The text side alone: 216,000 frame ends of a log whose channels never change.
static void BM_FrameEndsOfAnHour(benchmark::State& state) {
    for (auto _ : state) {
        InputLog log;
        log.Begin();
        log.WriteChannel(log.FindChannel("V"), 0.0f);
        for (int frame = 0; frame < 216000; ++frame) log.EndFrame();
        benchmark::DoNotOptimize(log.writeEnd);
    }
}
BENCHMARK(BM_FrameEndsOfAnHour)->Unit(benchmark::kMillisecond);
