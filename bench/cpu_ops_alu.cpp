// Arithmetic and read-modify-write costs through the default step on host pages. Goal: ADC #,
// CMP d, INC d and AND a each at most 6 ns per instruction.
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "emulator/cpu/System.h"

namespace {

using KMRD::CPU65816;
using KMRD::System;

constexpr int kInstructions = 1024;  // one run of the same instruction, stepped once per iteration

// A native-mode CPU with 16-bit registers, work RAM mapped, only the handlers the benchmarks run,
// and a run of `kInstructions` copies of one instruction at $7E:1000.
std::unique_ptr<System> systemWithRun(std::initializer_list<uint8_t> instruction) {
    auto sys = std::make_unique<System>();
    System::clearMemoryMap(sys->pages);
    sys->mapWorkRam();
    sys->s = 0x1FFF;
    sys->dbr = 0x7E;
    auto& table = CPU65816<System>::s_opcodeDispatch;
    table[0x69] = &CPU65816<System>::do69;
    table[0xC5] = &CPU65816<System>::doC5;
    table[0xE6] = &CPU65816<System>::doE6;
    table[0x2D] = &CPU65816<System>::do2D;
    uint8_t* at = sys->workRam + 0x1000;
    for (int i = 0; i < kInstructions; ++i)
        for (uint8_t byte : instruction) *at++ = byte;
    return sys;
}

void runBlock(benchmark::State& state, std::initializer_list<uint8_t> instruction) {
    auto sys = systemWithRun(instruction);
    for (auto _ : state) {
        sys->programCounter = 0x7E1000;
        sys->cycles = 0;
        for (int i = 0; i < kInstructions; ++i) sys->step();
    }
    benchmark::DoNotOptimize(sys->a);
    if (sys->programCounter != 0x7E1000 + kInstructions * instruction.size()) state.SkipWithError("the run did not finish");
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstructions);
    state.counters["ns_per_instruction"] = benchgoal::nanosecondsEach(double(state.iterations()) * kInstructions);
    benchgoal::atMost(state, "ns_per_instruction", 6);

}

void adcImmediate(benchmark::State& state) { runBlock(state, {0x69, 0x34, 0x12}); }
BENCHMARK(adcImmediate);

void cmpDirect(benchmark::State& state) { runBlock(state, {0xC5, 0x40}); }
BENCHMARK(cmpDirect);

void incDirect(benchmark::State& state) { runBlock(state, {0xE6, 0x40}); }
BENCHMARK(incDirect);

void andAbsolute(benchmark::State& state) { runBlock(state, {0x2D, 0x00, 0x20}); }
BENCHMARK(andAbsolute);

}  // namespace
