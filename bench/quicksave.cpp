// QuickSave of the sramwriter fixture machine and of the accelerator cartridge kx1_tally. Goals: a write
// at most 3 ms, a load (with the picture unit's and the DSP's rebuild) at most 5 ms; the accelerator adds
// at most 0.2 ms to either.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <vector>

#include "bench/FixtureMachine.h"
#include "emulator/shell/state/QuickSave.h"

namespace {

fixturemachine::FixtureImage s_image;

bool load(const char* image) { return loadFixtureMachine(s_image, image, 40); }

void BM_Write(benchmark::State& state, const char* image) {
    if (!load(image)) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    std::vector<uint8_t> buffer(quicksave::boundFor(*KMRDEmuCore::s_system));
    benchgoal::atMost(state, "ms", 3);
    for (auto _ : state) benchmark::DoNotOptimize(g_kmrdEmu.SaveData(1, buffer.data(), uint32_t(buffer.size()), 0));
    state.counters["bytes"] = double(buffer.size());
    g_kmrdEmu.Unload();
}

void BM_Load(benchmark::State& state, const char* image) {
    if (!load(image)) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    std::vector<uint8_t> buffer(quicksave::boundFor(*KMRDEmuCore::s_system));
    buffer.resize(g_kmrdEmu.SaveData(1, buffer.data(), uint32_t(buffer.size()), 0));
    benchgoal::atMost(state, "ms", 5);
    for (auto _ : state)
        if (g_kmrdEmu.LoadData(1, buffer.data(), uint32_t(buffer.size()), 0, nullptr) == 0)
            state.SkipWithError("the QuickSave did not load");
    g_kmrdEmu.Unload();
}

BENCHMARK_CAPTURE(BM_Write, sramwriter, SRAMWRITER_IMAGE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Write, kx1_tally, KX1_TALLY_IMAGE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Load, sramwriter, SRAMWRITER_IMAGE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Load, kx1_tally, KX1_TALLY_IMAGE)->Unit(benchmark::kMicrosecond);

} // namespace
