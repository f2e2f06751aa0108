// The accelerator's step as the run loops call it, over a straight run of mixed loads and stores that
// copies from ROM into I-RAM: immediate, absolute, indexed, long, direct-page and pointer modes, in
// each width-mode row. Reports the average time per instruction (goal: at most 8 ns).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "bench/AcceleratorMachine.h"

namespace {

using Cpu = KMRD::KX1_CPU65816<KMRD::KX1Core>;

constexpr uint32_t kCodeOffset = 0x10000;  // ROM bank 1, seen by the accelerator at $C1:0000
constexpr uint8_t kCodeBank = 0xC1;

// One pass of the run: groups of a load from ROM (bank 0 $8000-$FFFF, or $C0 by long addresses) and a
// store into I-RAM (bank 0 $0000-$07FF, the direct page, and $3000-$37FF), repeated with moving
// addresses. Immediates take the row's widths.
struct Run {
    std::vector<uint8_t> code;
    uint32_t instructions = 0;
};

Run makeRun(unsigned row) {
    const bool wideA = KMRD::rowHasWideA(row);
    const bool wideIndex = !KMRD::rowHasNarrowIndex(row);
    Run run;
    auto emit = [&](std::initializer_list<uint8_t> bytes) {
        run.code.insert(run.code.end(), bytes);
        ++run.instructions;
    };
    auto immediate = [&](uint8_t opcode, uint16_t value, bool wide) {
        if (wide)
            emit({opcode, uint8_t(value), uint8_t(value >> 8)});
        else
            emit({opcode, uint8_t(value)});
    };
    for (uint32_t group = 0; run.code.size() < 0xFF00; ++group) {
        const uint8_t k = uint8_t(group * 7);
        emit({0xAD, k, uint8_t(0x80 + (group & 0x3F))});         // LDA $8k00+k
        emit({0x8D, k, 0x34});                                   // STA $34kk (I-RAM)
        immediate(0xA2, uint16_t(group & 0x7F), wideIndex);      // LDX #
        emit({0xBD, k, 0x90});                                   // LDA $90kk,X
        emit({0x9D, 0x00, 0x31});                                // STA $3100,X
        emit({0xAF, k, uint8_t(0x10 + (group & 0x0F)), 0xC0});   // LDA $C01kkk (long)
        emit({0x85, uint8_t(0x40 + (group & 0x1F))});            // STA dp
        immediate(0xA0, uint16_t(group & 0x3F), wideIndex);      // LDY #
        emit({0xB1, 0x10});                                      // LDA ($10),Y: pointer into ROM
        emit({0x91, 0x12});                                      // STA ($12),Y: pointer into I-RAM
        emit({0xA7, 0x14});                                      // LDA [$14]: pointer into ROM
        emit({0x95, 0x80});                                      // STA $80,X
        immediate(0xA9, uint16_t(group * 3), wideA);             // LDA #
        emit({0x99, 0x00, 0x35});                                // STA $3500,Y
        emit({0xBF, k, 0x20, 0xC0});                             // LDA $C020kk,X
        emit({0x9F, 0x00, 0x36, 0x00});                          // STA $003600,X
        emit({0xAC, k, 0xA0});                                   // LDY $A0kk
        emit({0x84, 0x60});                                      // STY dp
        emit({0xA5, 0x41});                                      // LDA dp
        emit({0x64, 0x70});                                      // STZ dp
    }
    return run;
}

// The run in ROM bank 1, the pointers in I-RAM, the accelerator released in the row's widths.
struct Machine : AcceleratorMachine {
    uint32_t instructions;
    uint32_t codeBytes;

    explicit Machine(unsigned row) : Machine(makeRun(row), row) {}
    Machine(const Run& run, unsigned row)
        : AcceleratorMachine([&](std::vector<uint8_t>& rom, std::vector<uint8_t>&) {
              for (uint32_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(i * 31);
              std::copy(run.code.begin(), run.code.end(), rom.begin() + kCodeOffset);
          }),
          instructions(run.instructions),
          codeBytes(uint32_t(run.code.size())) {
        // Pointers: $10 -> $8800 (ROM), $12 -> $3700 (I-RAM), $14 -> $C0:4000 (ROM).
        const uint8_t pointers[] = {0x00, 0x88, 0x00, 0x37, 0x00, 0x40, 0xC0};
        std::copy(std::begin(pointers), std::end(pointers), iram.begin() + 0x10);
        KMRD::KX1& k = sys->kx1;
        Cpu::reset(k);
        k.held = 0;
        k.flagE = 0;
        const uint8_t widths = uint8_t((KMRD::rowHasWideA(row) ? 0 : 0x20) | (KMRD::rowHasNarrowIndex(row) ? 0x10 : 0));
        Cpu::setP(k, widths);  // native mode, M and X as the row has them
        rewind();
    }
    void rewind() {
        KMRD::KX1& k = sys->kx1;
        k.pbr = kCodeBank;
        k.pc = 0;
        k.cycles = 0;
    }
};

void Kx1StepLoadsStores(benchmark::State& state) {
    const unsigned row = unsigned(state.range(0));
    Machine machine(row);
    KMRD::KX1& k = machine.sys->kx1;
    // One pass first: every instruction must be one the run meant (a slot not built charges io and
    // reads no operand, so the pass would end short of the code's end).
    for (uint32_t i = 0; i < machine.instructions; ++i) Cpu::step(k);
    if (k.pbr != kCodeBank || k.pc != machine.codeBytes) state.SkipWithError("the run ended off its code");
    machine.rewind();
    for (auto _ : state) {
        for (uint32_t i = 0; i < machine.instructions; ++i) Cpu::step(k);
        benchmark::DoNotOptimize(k.a);
        machine.rewind();
    }
    const double total = double(state.iterations()) * machine.instructions;
    state.SetItemsProcessed(int64_t(total));
    state.counters["ns_per_instruction"] =
        benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(Kx1StepLoadsStores)->DenseRange(0, 3)->ArgName("row")->Unit(benchmark::kMicrosecond);

}  // namespace
