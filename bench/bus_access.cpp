// Mixed read8/write8 on host pages (work RAM and ROM): the bus fast path, one table lookup per
// access with no call. Reports the average time per access. A probe without a goal.


#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "emulator/cpu/System.h"

namespace {

using KMRD::System;

struct Access {
    uint8_t bank;
    uint16_t address;
    uint8_t write;
};

std::unique_ptr<System> makeSystem(std::vector<uint8_t>& rom) {
    auto sys = std::make_unique<System>();
    sys->workRamPointer = sys->workRam;
    System::s_load = KMRD::LoadSettings{};
    rom.assign(1u << 20, 0);
    for (uint32_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(i * 31);
    uint8_t* header = rom.data() + 0x7FB0;
    header[0x25] = 0x20;  // map byte
    header[0x26] = 0x02;  // type
    header[0x27] = 0x0A;  // ROM size
    header[0x28] = 0x00;  // no cartridge RAM
    header[0x29] = 0x01;  // region
    System::clearMemoryMap(sys->kx1.pages);
    System::clearMemoryMap(sys->pages);
    sys->mapWorkRam();
    if (!sys->parseCartridgeHeader(rom.data(), uint32_t(rom.size()))) std::abort();
    return sys;
}

// Three reads, then a write, as instruction streams mix them: reads from work RAM ($7E-$7F and the
// low pages of $00-$3F) and ROM (upper half of $80-$BF), writes to work RAM.
std::vector<Access> makeAccesses(size_t count) {
    std::mt19937 random(7);
    std::vector<Access> accesses(count);
    for (size_t i = 0; i < count; ++i) {
        Access& a = accesses[i];
        a.write = (i & 3) == 3;
        const uint32_t kind = a.write ? random() % 2 : random() % 3;
        if (kind == 0) {
            a.bank = uint8_t(0x7E + random() % 2);
            a.address = uint16_t(random());
        } else if (kind == 1) {
            a.bank = uint8_t(random() % 0x40);
            a.address = uint16_t(random() % 0x2000);
        } else {
            a.bank = uint8_t(0x80 + random() % 0x40);
            a.address = uint16_t(0x8000 | random());
        }
    }
    return accesses;
}

void BusMixedReadWrite(benchmark::State& state) {
    std::vector<uint8_t> rom;
    auto sys = makeSystem(rom);
    const std::vector<Access> accesses = makeAccesses(1 << 16);
    uint32_t sum = 0;
    for (auto _ : state) {
        for (const Access& a : accesses) {
            if (a.write)
                sys->write8(a.bank, a.address, uint8_t(sum));
            else
                sum += sys->read8(a.bank, a.address);
        }
        benchmark::DoNotOptimize(sum);
    }
    const double total = double(state.iterations()) * double(accesses.size());
    state.SetItemsProcessed(int64_t(total));
    state.counters["ns_per_access"] =
        benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 1,526 passes of 65,536 accesses: 10^8 accesses.
BENCHMARK(BusMixedReadWrite)->Iterations(1526)->Unit(benchmark::kMillisecond);

}  // namespace
