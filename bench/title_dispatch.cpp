// Emulated frames per second of one workload (emulator/titles/tests/cartridges/dispatch.s: loads,
// stores, branches, JSR/RTS, REP/SEP and MVN, never waiting, screen blanked) loaded as title 4363,
// whose handler set is the largest (17 opcode variants and its own step function), and as title 4000,
// which has none. Goal: title 4363 at least 0.95x the frames per second of title 4000. Until the
// family of title 4363 is built its registry slots are empty and the figure measures the title's
// settings and step slot alone.
#include <benchmark/benchmark.h>

#include "base/tests/ProgramFolder.h"
#include "emulator/titles/tests/TitleRig.h"

namespace {

void BM_TitleDispatch(benchmark::State& state) {
    const uint16_t title = uint16_t(state.range(0));
    KMRD::testing::TitleRig rig(zund::besideProgram(TITLE_DISPATCH_BIN), {.titleNumber = title});
    if (!rig.loaded()) {
        state.SkipWithError(rig.error().c_str());
        return;
    }
    rig.runFrames(1);  // warm up
    for (auto _ : state) rig.system().runFrame();
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Title 4209 runs its variants of the workload's JSR and LDA # at every call and load; goal: at least
// 0.95x the frames per second of title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4209)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TitleDispatch)->Arg(4000)->Arg(4363)->Unit(benchmark::kMicrosecond);

}  // namespace
