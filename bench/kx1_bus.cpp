// The accelerator's read8 on its three common paths: a host page (ROM), the BW-RAM window in its
// byte view and a bitmap pixel. Reports the average time per access. Probes without a goal.


#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/AcceleratorMachine.h"

namespace {

using Cpu = KMRD::KX1_CPU65816<KMRD::KX1Core>;

struct Address {
    uint8_t bank;
    uint16_t address;
};

std::vector<Address> makeAddresses(uint8_t firstBank, uint32_t banks, uint16_t first, uint32_t span) {
    std::mt19937 random(11);
    std::vector<Address> addresses(1 << 16);
    for (Address& a : addresses) {
        a.bank = uint8_t(firstBank + random() % banks);
        a.address = uint16_t(first + random() % span);
    }
    return addresses;
}

void readAll(benchmark::State& state, const std::vector<Address>& addresses) {
    PatternedAcceleratorMachine machine;
    KMRD::KX1& kx1 = machine.sys->kx1;
    uint32_t sum = 0;
    for (auto _ : state) {
        for (const Address& a : addresses) sum += Cpu::read8(kx1, a.bank, a.address);
        benchmark::DoNotOptimize(sum);
    }
    const double total = double(state.iterations()) * double(addresses.size());
    state.SetItemsProcessed(int64_t(total));
    state.counters["ns_per_access"] =
        benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ROM of banks $00-$01 (64 KiB, as a program's working set).
void Kx1ReadHostPage(benchmark::State& state) { readAll(state, makeAddresses(0x00, 0x02, 0x8000, 0x8000)); }
// $6000-$7FFF of banks $00-$3F, the window showing block 3 as bytes.
void Kx1ReadWindowBytes(benchmark::State& state) { readAll(state, makeAddresses(0x00, 0x40, 0x6000, 0x2000)); }
// Banks $60-$6F, 4-bit pixels.
void Kx1ReadBitmapPixel(benchmark::State& state) { readAll(state, makeAddresses(0x60, 0x10, 0x0000, 0x10000)); }

// 1,526 passes of 65,536 reads: 10^8 reads each.
BENCHMARK(Kx1ReadHostPage)->Iterations(1526)->Unit(benchmark::kMillisecond);
BENCHMARK(Kx1ReadWindowBytes)->Iterations(1526)->Unit(benchmark::kMillisecond);
BENCHMARK(Kx1ReadBitmapPixel)->Iterations(1526)->Unit(benchmark::kMillisecond);

}  // namespace
