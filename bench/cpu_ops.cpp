// The in-line load and store forms (LDA #, LDA d, LDA a, STA d, STA a, STA a,x) through the default
// step, on work-RAM host pages: a run of 1024 copies of one instruction is stepped again and again.
// The "per_instruction" counter is the time of one instruction, opcode fetch and dispatch included.
// Argument: 0 for an 8-bit accumulator, 1 for a 16-bit one. Probes without a goal.


#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "emulator/cpu/System.h"

namespace {

using KMRD::CPU;
using KMRD::System;

constexpr int kRun = 1024;
constexpr uint32_t kCodeStart = 0x7E2000;

void runForm(benchmark::State& state, uint8_t opcode, CPU::Handler handler, std::vector<uint8_t> operand) {
    auto sys = std::make_unique<System>();
    System::s_load = KMRD::LoadSettings{};
    sys->workRamPointer = sys->workRam;
    System::clearMemoryMap(sys->pages);
    sys->mapWorkRam();
    CPU::s_opcodeDispatch[opcode] = handler;

    const bool wide = state.range(0) != 0;
    if (opcode == 0xA9 && wide) operand.push_back(0x12);
    uint8_t* code = sys->workRam + (kCodeStart & 0xFFFF);
    for (int i = 0; i < kRun; ++i) {
        *code++ = opcode;
        for (uint8_t b : operand) *code++ = b;
    }
    sys->flagE = 0;
    sys->setP(wide ? 0x00 : 0x20);
    sys->d = 0x0000;
    sys->dbr = 0x7E;
    sys->x = 0x0004;
    sys->recomputeDirectPenalties();

    for (auto _ : state) {
        sys->programCounter = kCodeStart;
        for (int i = 0; i < kRun; ++i) sys->step();
        benchmark::DoNotOptimize(sys->a);
        benchmark::ClobberMemory();
        sys->cycles = 0;
    }
    state.counters["per_instruction"] =
        benchmark::Counter(kRun, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void LdaImmediate(benchmark::State& s) { runForm(s, 0xA9, &CPU::doA9, {0x34}); }
void LdaDirect(benchmark::State& s) { runForm(s, 0xA5, &CPU::doA5, {0x10}); }
void LdaAbsolute(benchmark::State& s) { runForm(s, 0xAD, &CPU::doAD, {0x00, 0x10}); }
void StaDirect(benchmark::State& s) { runForm(s, 0x85, &CPU::do85, {0x10}); }
void StaAbsolute(benchmark::State& s) { runForm(s, 0x8D, &CPU::do8D, {0x00, 0x10}); }
void StaAbsoluteX(benchmark::State& s) { runForm(s, 0x9D, &CPU::do9D, {0x00, 0x10}); }

BENCHMARK(LdaImmediate)->Arg(0)->Arg(1);
BENCHMARK(LdaDirect)->Arg(0)->Arg(1);
BENCHMARK(LdaAbsolute)->Arg(0)->Arg(1);
BENCHMARK(StaDirect)->Arg(0)->Arg(1);
BENCHMARK(StaAbsolute)->Arg(0)->Arg(1);
BENCHMARK(StaAbsoluteX)->Arg(0)->Arg(1);

}  // namespace
