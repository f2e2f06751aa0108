// The accelerator's step as the run loops call it, over a straight run of mixed loads and stores that
// copies from ROM into I-RAM: immediate, absolute, indexed, long, direct-page and pointer modes, in
// each width-mode row. Reports the average time per instruction (goal: at most 8 ns).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

#include "emulator/cpu/System.h"

namespace {

using KMRD::System;
using Cpu = KMRD::KX1_CPU65816<KMRD::KX1Core>;

constexpr uint32_t kCodeOffset = 0x10000;  // ROM bank 1, seen by the accelerator at $C1:0000
constexpr uint8_t kCodeBank = 0xC1;

// One pass of the run: groups of a load from ROM (bank 0 $8000-$FFFF, or $C0 by long addresses) and a
// store into I-RAM (bank 0 $0000-$07FF, the direct page, and $3000-$37FF), repeated with moving
// addresses. Immediates take the row's widths. Returns the instruction count.
uint32_t emitRun(std::vector<uint8_t>& code, unsigned row) {
    const bool wideA = KMRD::rowHasWideA(row);
    const bool wideIndex = !KMRD::rowHasNarrowIndex(row);
    uint32_t instructions = 0;
    auto emit = [&](std::initializer_list<uint8_t> bytes) {
        code.insert(code.end(), bytes);
        ++instructions;
    };
    auto immediate = [&](uint8_t opcode, uint16_t value, bool wide) {
        if (wide)
            emit({opcode, uint8_t(value), uint8_t(value >> 8)});
        else
            emit({opcode, uint8_t(value)});
    };
    for (uint32_t group = 0; code.size() < 0xFF00; ++group) {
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
    return instructions;
}

struct Machine {
    std::unique_ptr<System> sys = std::make_unique<System>();
    std::vector<uint8_t> rom = std::vector<uint8_t>(1u << 20);
    std::vector<uint8_t> cartridgeRam = std::vector<uint8_t>(System::kCartridgeRamCapacity);
    std::vector<uint8_t> iram = std::vector<uint8_t>(2048);
    uint32_t instructions = 0;

    // A 1 MiB accelerator cartridge with 256 KiB of BW-RAM, the run in ROM bank 1.
    explicit Machine(unsigned row) {
        System::s_load = KMRD::LoadSettings{};
        System::s_load.acceleratorFitted = 1;
        KMRD::CPU::internalCycle = 0x800;  // the main CPU's internal operation with the accelerator fitted
        for (uint32_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(i * 31);
        std::vector<uint8_t> code;
        instructions = emitRun(code, row);
        std::copy(code.begin(), code.end(), rom.begin() + kCodeOffset);
        uint8_t* header = rom.data() + 0x7FB0;
        header[0x25] = 0x23;  // map byte
        header[0x26] = 0x35;  // type
        header[0x27] = 0x0A;  // ROM size
        header[0x28] = 0x08;  // 256 KiB of BW-RAM
        header[0x29] = 0x01;  // region
        sys->workRamPointer = sys->workRam;
        sys->cartridgeRam = cartridgeRam.data();
        KMRD::setUpAccelerator(*sys, cartridgeRam.data(), iram.data(), 4000);
        System::clearMemoryMap(sys->pages);
        sys->mapWorkRam();
        if (!sys->parseCartridgeHeader(rom.data(), uint32_t(rom.size()))) std::abort();
        // Pointers: $10 -> $8800 (ROM), $12 -> $3700 (I-RAM), $14 -> $C0:4000 (ROM).
        const uint8_t pointers[] = {0x00, 0x88, 0x00, 0x37, 0x00, 0x40, 0xC0};
        std::copy(std::begin(pointers), std::end(pointers), iram.begin() + 0x10);
        KMRD::KX1& k = sys->kx1;
        Cpu::reset(k);
        k.held = 0;
        k.flagE = 0;
        Cpu::setP(k, uint8_t((KMRD::rowHasWideA(row) ? 0 : 0x20) | (KMRD::rowHasNarrowIndex(row) ? 0x10 : 0)));
        k.dpIndexPenalty = 0x800;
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
