// One workload (emulator/titles/tests/cartridges/dispatch.s: loads, stores, branches, JSR/RTS, REP/SEP
// and MVN, never waiting, screen blanked) under titles with per-title code and under title 4000, which
// has none.
// - Frames per second: title 4363, whose handler set is the largest (17 opcode variants, which the
//   workload's JSR, RTS, REP, LDA #, STA a,y, INX and MVN reach away from their triggers, and its step
//   function), and title 4196 against title 4000; goal at least 0.95x.
// - Instructions per second of the step slot alone (no line events): step<4363> with the sound wait at
//   0 and step<4196>, none of whose addresses the workload reaches, against the default step; goal at
//   least 0.95x.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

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
    if (title == 4000)
        benchgoal::base(state, 1);
    else
        benchgoal::timeVsBase(state, 1, 1 / 0.95);  // at least 0.95x the speed of title 4000
    for (auto _ : state) rig.system().runFrame();
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Title 4209 runs its variants of the workload's JSR and LDA # at every call and load; goal: at least
// 0.95x the frames per second of title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4209)->Unit(benchmark::kMicrosecond);
// Title 4248 (ten variants) runs its JSR variant at every call of the workload; goal: at least 0.95x
// the frames per second of title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4248)->Unit(benchmark::kMicrosecond);
// Title 4273 runs its STA a (the filter's flag clear), STA al and LDA # variants at every such store and
// load, and its mode-flag step at every instruction; goal: at least 0.95x the frames per second of
// title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4273)->Unit(benchmark::kMicrosecond);
// Title 4390 runs its STA a and LDA # variants (away from their triggers) at every such store and load
// of the workload; goal: at least 0.95x the frames per second of title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4390)->Unit(benchmark::kMicrosecond);
// Title 4310 (eight variants) runs its REP and LDX # variants at every such instruction, away from
// their triggers; goal: at least 0.95x the frames per second of title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4310)->Unit(benchmark::kMicrosecond);
// Title 4353 (sixteen variants, among them INY, PHY, PLY, RTS and the loads) tests its trigger at every
// such instruction of the workload; goal: at least 0.95x the frames per second of title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4353)->Unit(benchmark::kMicrosecond);
// Title 4397 (fifteen variants) runs its LDA #, LDX # and LDY # variants at every such load of the
// workload, each comparing its address first; goal: at least 0.95x the frames per second of title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4397)->Unit(benchmark::kMicrosecond);
// Title 4316 (twelve variants) runs its JSR, RTS, STA d, LDA d and REP variants at every such
// instruction of the workload; goal: at least 0.95x the frames per second of title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4316)->Unit(benchmark::kMicrosecond);
// Title 4335 (nine variants) runs its STA a, STA d, LDA d and LDA # variants at every such
// instruction of the workload, away from their sites; goal: at least 0.95x the frames per second of
// title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4335)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TitleDispatch)->Arg(4000)->Arg(4363)->Arg(4196)->Unit(benchmark::kMicrosecond);
// Title 4301 tests its LDX # variant at every such load; its queued transfer is the DMA a $420B write
// starts. Goal: at least 0.95x the frames per second of title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4301)->Unit(benchmark::kMicrosecond);
// Title 4342 (eight variants) runs its JSR variant, away from its trigger, at every call of the
// workload; goal: at least 0.95x the frames per second of title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4342)->Unit(benchmark::kMicrosecond);
// Title 4368 (ten variants) tests its sites at every JSR, RTS, BRA, STA a, LDA # and LDY # of the
// workload; goal: at least 0.95x the frames per second of title 4000.
BENCHMARK(BM_TitleDispatch)->Arg(4368)->Unit(benchmark::kMicrosecond);

void BM_TitleStep(benchmark::State& state) {
    constexpr int kStepsPerBatch = 10000;
    const uint16_t title = uint16_t(state.range(0));
    KMRD::testing::TitleRig rig(zund::besideProgram(TITLE_DISPATCH_BIN), {.titleNumber = title});
    if (!rig.loaded()) {
        state.SkipWithError(rig.error().c_str());
        return;
    }
    KMRD::System& sys = rig.system();
    sys.audio.portClearCountdown = 0;
    const KMRD::CPU::Handler step = sys.stepFunction;
    if (title == 4000)
        benchgoal::base(state, 2);
    else
        benchgoal::timeVsBase(state, 2, 1 / 0.95);
    for (auto _ : state) {
        for (int i = 0; i < kStepsPerBatch; ++i) KMRD::runHandler(sys, step);
        sys.cycles = 0;  // no line event runs to wrap the counter
    }
    state.counters["instructions_per_second"] =
        benchmark::Counter(double(state.iterations()) * kStepsPerBatch, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TitleStep)->Arg(4000)->Arg(4363)->Arg(4196)->Unit(benchmark::kMicrosecond);

}  // namespace
