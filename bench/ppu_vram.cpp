// VRAM write costs. Goals: a changing byte through the data port at most 15 ns; 64 KB through
// writeVramBlock at most 1 ms when every byte changes and at most 0.2 ms when none does.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "emulator/ppu/KPPU.h"

namespace {

using KMRD::KPPU;

std::unique_ptr<KPPU> poweredOn() {
    auto k = std::make_unique<KPPU>();
    KPPU::powerOn(*k, nullptr, 224);
    return k;
}

void changingPortByte(benchmark::State& state) {
    auto k = poweredOn();
    k->nVramRemap = static_cast<uint8_t>(state.range(0));
    uint32_t value = 1;
    benchgoal::atMost(state, "ns", 15);
    for (auto _ : state) {
        KPPU::writeVramDataLow(*k, value);
        value = (value * 5 + 1) | 1; // never equal to what the slot held one wrap ago
    }
    benchmark::DoNotOptimize(k->pTiles8bpp[0]);
}
BENCHMARK(changingPortByte)->Arg(0)->Arg(1);

void block64K(benchmark::State& state, bool changing) {
    auto k = poweredOn();
    std::vector<uint8_t> a(0x10000), b(0x10000);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<uint8_t>(i * 7 + 1);
        b[i] = static_cast<uint8_t>(~a[i]);
    }
    bool useB = false;
    benchgoal::atMost(state, "us", changing ? 1000 : 200);
    for (auto _ : state) {
        uint8_t pending = 0;
        k->nVramAddr = 0;
        KPPU::writeVramBlock(*k, (changing && useB) ? b.data() : a.data(), 0x10000, 1, pending);
        useB = !useB;
    }
    benchmark::DoNotOptimize(k->pTiles2bpp[0]);
}
BENCHMARK_CAPTURE(block64K, changing, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(block64K, unchanged, false)->Unit(benchmark::kMicrosecond);

} // namespace
