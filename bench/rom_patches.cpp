// The load's ROM patching and the flash-filter gate.
// - ApplyGuarded of the largest cases on their fixture images: 4323 (768 bytes verified, 180 colours
//   computed) and 4342 (549 bytes in 16 runs over 3 MB, some scattered): at most 10 ms each.
// - The gate: one atomic operation a presented frame (a load while the filters run, a load and a
//   compare-and-swap while they are held off); probes without a goal.

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstring>
#include <vector>

#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/titles/rompatches/TitleFixture.h"
#include "emulator/titles/rompatches/TitlePatchTable.h"
#include "emulator/video/flash/FlashFilterSet.h"

namespace {

using namespace KMRD;

uint64_t bytesOf(std::span<const PatchStep> steps) {
    uint64_t bytes = 0;
    for (const PatchStep& step : steps)
        for (const PatchOperation& op : step.operations) bytes += op.length;
    return bytes;
}

void applyToFixture(benchmark::State& state, uint32_t title, std::span<const PatchStep> steps) {
    std::vector<uint8_t> fixture;
    if (const std::string error = prepareTitleFixture(fixture, steps); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<uint8_t> rom(fixture.size());
    RomPatches& patches = createRomPatches(title, 2);
    benchgoal::atMost(state, "ms", 10);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(rom.data(), fixture.data(), fixture.size());
        state.ResumeTiming();
        if (patches.ApplyGuarded(rom.data(), uint32_t(rom.size())) != 0) state.SkipWithError("the fixture was refused");
    }
    state.counters["bytes"] = double(bytesOf(steps));
    state.counters["image_bytes"] = double(fixture.size());
}

// The title given as the argument, on its fixture image.
void BM_ApplyGuardedTitle(benchmark::State& state) {
    const uint32_t title = uint32_t(state.range(0));
    const std::span<const PatchStep> steps = patchStepsOf(title);
    if (steps.empty()) {
        state.SkipWithError("the title has no case");
        return;
    }
    applyToFixture(state, title, steps);
}

void BM_GateOpen(benchmark::State& state) {
    RomPatches patches(4000, 2);
    FlashFilterSet set;
    for (auto _ : state) benchmark::DoNotOptimize(patches.IsFlashFilterActive(set));
}

void BM_GateHolding(benchmark::State& state) {
    RomPatches patches(4000, 2);
    FlashFilterSet set;
    patches.SetFlashFilterCountdown(1 << 30);
    for (auto _ : state) benchmark::DoNotOptimize(patches.IsFlashFilterActive(set));
}

BENCHMARK(BM_ApplyGuardedTitle)->Arg(4323)->Arg(4342)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GateOpen);
BENCHMARK(BM_GateHolding);

}  // namespace
