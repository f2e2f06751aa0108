// Each line scaler over a 672-row game area on one core (items = output pixels). Probes without a
// goal.

#include <benchmark/benchmark.h>

#include <vector>

#include "emulator/video/cpu/LineScalers.h"

static void Scaler(benchmark::State& state) {
    const linescalers::Scaler& scaler = linescalers::kScalers[state.range(0)];
    std::vector<uint32_t> first(512, 0xFF336699u), second(512, 0xFF996633u), out(877);
    for (auto _ : state) {
        for (int32_t row = 0; row < 672; ++row) {
            scaler.function(out.data(), first.data(), second.data(), int16_t(row % 3 == 0 ? 85 : 0), 19661, -13);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetLabel(scaler.name);
    state.SetItemsProcessed(state.iterations() * 672 * scaler.W);
}
BENCHMARK(Scaler)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
