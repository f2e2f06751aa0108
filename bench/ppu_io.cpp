// The picture unit's page. Goals: a shadow-only write at most 5 ns; a $2122 write at most 10 ns
// with nothing pending.
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "emulator/cpu/System.h"
#include "emulator/ppu/KPPU.h"

namespace {

using KMRD::KPPU;
using KMRD::System;

std::unique_ptr<System> console() {
    auto sys = std::make_unique<System>();
    KPPU::powerOn(sys->ppu, sys.get(), 224);
    return sys;
}

void shadowOnlyWrite(benchmark::State& state) {
    auto sys = console();
    uint32_t value = 0;
    benchgoal::atMost(state, "ns", 5);
    for (auto _ : state) KPPU::writeIO(sys->ppu, 0x2134, value++);
    benchmark::DoNotOptimize(sys->ioShadow[0x2134]);
}
BENCHMARK(shadowOnlyWrite);

void cgramDataWrite(benchmark::State& state) {
    auto sys = console();
    uint32_t value = 0;
    benchgoal::atMost(state, "ns", 10);
    for (auto _ : state) KPPU::writeIO(sys->ppu, 0x2122, value++);
    benchmark::DoNotOptimize(sys->ppu.aCgram[3]);
}
BENCHMARK(cgramDataWrite);

} // namespace
