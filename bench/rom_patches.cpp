// The load's ROM patching and the flash-filter gate.
// - ApplyGuarded of the largest patched title of the table (by bytes compared and written) on its
//   fixture image (4323: 768 bytes verified, 180 colours computed): at most 10 ms. Beside it a case built
//   here of the size of the one with the most runs (549 bytes in 16 runs over 3 MB, four of them
//   scattered).
// - The gate: one atomic operation a presented frame (a load while the filters run, a load and a
//   compare-and-swap while they are held off).
#include <benchmark/benchmark.h>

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

// 16 runs from 0x6FD9 to 0x2D2C0B adding up to 549 bytes; every fourth is a scattered run with its
// bytes 3 apart.
struct BuiltCase {
    std::vector<std::vector<uint8_t>> tables;
    std::vector<std::vector<uint16_t>> offsets;
    std::vector<PatchOperation> operations;
    std::vector<PatchStep> steps;

    BuiltCase() {
        constexpr int kRuns = 16;
        constexpr uint32_t kFirst = 0x6FD9, kLast = 0x2D2C0B;
        uint32_t total = 0;
        tables.reserve(2 * kRuns);
        offsets.reserve(kRuns);
        for (int run = 0; run < kRuns; ++run) {
            const uint32_t length = run < kRuns - 1 ? 34 : 549 - total;
            total += length;
            const uint32_t at = run < kRuns - 1 ? kFirst + uint32_t(run) * ((kLast - kFirst) / (kRuns - 1))
                                                : kLast - 3 * (length - 1);
            std::vector<uint8_t>& expected = tables.emplace_back(length);
            std::vector<uint8_t>& replacement = tables.emplace_back(length);
            for (uint32_t i = 0; i < length; ++i) {
                expected[i] = uint8_t(0x31 + run + i);
                replacement[i] = uint8_t(0xC5 - run - i);
            }
            if (run % 4 == 3) {
                std::vector<uint16_t>& places = offsets.emplace_back(length);
                for (uint32_t i = 0; i < length; ++i) places[i] = uint16_t(3 * i);
                operations.push_back({PatchKind::Scattered, at, length, expected.data(), replacement.data(), places.data()});
            } else {
                operations.push_back({PatchKind::Block, at, length, expected.data(), replacement.data()});
            }
        }
        steps.push_back({kOtherSet, operations});
    }
};

void applyToFixture(benchmark::State& state, uint32_t title, std::span<const PatchStep> steps) {
    std::vector<uint8_t> fixture;
    if (const std::string error = prepareTitleFixture(fixture, steps); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<uint8_t> rom(fixture.size());
    RomPatches& patches = createRomPatches(title, 2);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(rom.data(), fixture.data(), fixture.size());
        state.ResumeTiming();
        if (patches.ApplyGuarded(rom.data(), uint32_t(rom.size())) != 0) state.SkipWithError("the fixture was refused");
    }
    state.counters["bytes"] = double(bytesOf(steps));
    state.counters["image_bytes"] = double(fixture.size());
}

void BM_ApplyGuardedLargestTitle(benchmark::State& state) {
    const TitlePatches* largest = nullptr;
    for (const TitlePatches& row : titlePatchTable())
        if (largest == nullptr || bytesOf(row.steps) > bytesOf(largest->steps)) largest = &row;
    if (largest == nullptr) {
        state.SkipWithError("no patched title in the table yet");
        return;
    }
    state.SetLabel("title " + std::to_string(largest->title));
    applyToFixture(state, largest->title, largest->steps);
}

void BM_ApplyGuardedBuiltCase(benchmark::State& state) {
    static const BuiltCase built;
    const TitlePatches table[] = {{4000, built.steps}};
    overrideTitlePatchTable(table);
    applyToFixture(state, 4000, built.steps);
    restoreTitlePatchTable();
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

BENCHMARK(BM_ApplyGuardedLargestTitle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyGuardedBuiltCase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GateOpen);
BENCHMARK(BM_GateHolding);

}  // namespace
