// dwen::crc64 throughput over a save-sized buffer; the goal is at least 300 MB/s.
#include "engine/app/save/Crc64.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstdint>
#include <vector>

// Each byte is i*131+7 truncated to 8 bits, so i=1 gives 138 and i=2 gives 13. SetBytesProcessed
// feeds the bytes_per_second figure that the goal checks.
static void BM_Crc64(benchmark::State& state) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    benchgoal::atLeast(state, "bytes_per_second", 300e6);
    for (auto _ : state) {
        benchmark::DoNotOptimize(dwen::crc64(data.data(), data.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc64)->Arg(4096)->Arg(1 << 20);
