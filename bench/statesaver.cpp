// StateSaver of the sramwriter fixture machine and of the accelerator cartridge kx1_tally. Goals: a
// capture at most 0.3 ms, a snapshot written with its SHA-1 at most 5 ms, a load (checked, applied and
// rebuilt) at most 5 ms; the accelerator adds at most 0.2 ms to a write and to a load.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <vector>

#include "bench/FixtureMachine.h"
#include "emulator/shell/state/MachineSnapshot.h"
#include "emulator/shell/state/StateSaver.h"

namespace {

fixturemachine::FixtureImage s_image;

bool load(const char* image) { return loadFixtureMachine(s_image, image, 40); }

void BM_Capture(benchmark::State& state, const char* image) {
    if (!load(image)) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    MachineSnapshot snapshot;
    g_kmrdEmu.CaptureSnapshot(&snapshot);  // the first capture sizes the storage
    benchgoal::atMost(state, "ms", 0.3);
    for (auto _ : state) g_kmrdEmu.CaptureSnapshot(&snapshot);
    state.counters["bytes"] = double(snapshot.used);
    g_kmrdEmu.Unload();
}

void BM_WriteSnapshot(benchmark::State& state, const char* image) {
    if (!load(image)) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    MachineSnapshot snapshot;
    g_kmrdEmu.CaptureSnapshot(&snapshot);
    std::vector<uint8_t> buffer(statesaver::capacityFor(*KMRDEmuCore::s_system));
    uint32_t length = 0;
    benchgoal::atMost(state, "ms", 5);
    for (auto _ : state)
        benchmark::DoNotOptimize(length = g_kmrdEmu.WriteSnapshotState(&snapshot, buffer.data(), uint32_t(buffer.size())));
    state.counters["bytes"] = double(length);
    g_kmrdEmu.Unload();
}

void BM_Load(benchmark::State& state, const char* image) {
    if (!load(image)) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    std::vector<uint8_t> buffer(statesaver::capacityFor(*KMRDEmuCore::s_system));
    buffer.resize(g_kmrdEmu.WriteState(buffer.data(), uint32_t(buffer.size())));
    benchgoal::atMost(state, "ms", 5);
    for (auto _ : state)
        if (!g_kmrdEmu.LoadStateSaverData(buffer.data(), uint32_t(buffer.size()), 0))
            state.SkipWithError("the stream did not load");
    g_kmrdEmu.Unload();
}

BENCHMARK_CAPTURE(BM_Capture, sramwriter, SRAMWRITER_IMAGE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Capture, kx1_tally, KX1_TALLY_IMAGE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteSnapshot, sramwriter, SRAMWRITER_IMAGE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteSnapshot, kx1_tally, KX1_TALLY_IMAGE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Load, sramwriter, SRAMWRITER_IMAGE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Load, kx1_tally, KX1_TALLY_IMAGE)->Unit(benchmark::kMicrosecond);

} // namespace
