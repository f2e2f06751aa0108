// The accelerator's register writes that do work at once: a 2 KiB plain transfer from ROM into I-RAM
// (one $2236 write; goal 8 us) and one multiply-accumulate ($2254; goal 20 ns). Reports the time per
// write.

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstdint>
#include <utility>

#include "bench/AcceleratorMachine.h"

namespace {

void reportPerWrite(benchmark::State& state, double writesPerIteration) {
    const double total = double(state.iterations()) * writesPerIteration;
    state.counters["ns_per_write"] = benchgoal::nanosecondsEach(total);
}

// ROM $00:8000-$87FF into I-RAM $0000-$07FF.
void Kx1DmaRomToIram2KiB(benchmark::State& state) {
    PatternedAcceleratorMachine machine;
    KMRD::KX1& kx1 = machine.sys->kx1;
    for (const auto& [address, value] : {std::pair<uint16_t, uint8_t>{0x2230, 0x80}, {0x2232, 0x00}, {0x2233, 0x80},
                                         {0x2234, 0x00}, {0x2238, 0x00}, {0x2239, 0x08}, {0x2235, 0x00}})
        kx1.writeRegister(address, value);
    for (auto _ : state) {
        kx1.writeRegister(0x2236, 0x00);
        benchmark::DoNotOptimize(machine.iram.data());
        benchmark::ClobberMemory();
    }
    reportPerWrite(state, 1);
    benchgoal::atMost(state, "ns_per_write", 8000);
}

// 1,024 multiply-accumulates a pass, the operand changing with each.
void Kx1MultiplyAccumulate(benchmark::State& state) {
    PatternedAcceleratorMachine machine;
    KMRD::KX1& kx1 = machine.sys->kx1;
    kx1.writeRegister(0x2250, 0x02);
    kx1.writeRegister(0x2251, 0x34);
    kx1.writeRegister(0x2252, 0x12);
    kx1.writeRegister(0x2253, 0x78);
    for (auto _ : state) {
        for (uint32_t i = 0; i < 1024; ++i) kx1.writeRegister(0x2254, uint8_t(i));
        benchmark::DoNotOptimize(kx1.mathResult);
    }
    reportPerWrite(state, 1024);
    benchgoal::atMost(state, "ns_per_write", 20);

}

BENCHMARK(Kx1DmaRomToIram2KiB)->Iterations(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Kx1MultiplyAccumulate)->Iterations(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
