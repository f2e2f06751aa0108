// The accelerator's step as the run loops call it, in each width-mode row, over straight runs: mixed
// loads and stores that copy from ROM into I-RAM (immediate, absolute, indexed, long, direct-page and
// pointer modes; goal: at most 8 ns per instruction), pushes, pulls and transfers on a stack in I-RAM
// (goal: at most 6 ns per instruction), taken branches (goal: at most 5 ns each), JSR and RTS pairs
// (goal: at most 14 ns a pair, 7 ns per instruction), one MVN of 65,536 bytes from ROM into BW-RAM
// (goal: at most 6 ns per byte, each byte one instruction), and ADC, SBC and CMP in their common modes
// with D clear (goal: at most 5 ns per instruction) and with D set (goal: at most 10 ns), AND, ORA and EOR
// in their common modes (goal: at most 5 ns per instruction), and INC dp and ASL abs on I-RAM (goal: at
// most 7 ns per instruction). Reports the average time per instruction.
//
// Then the self-test cartridge's accelerator code (the native part of the calls fixture as
// kx1_selftest.s builds it: calls and returns of both lengths, stack-relative and direct-page frames,
// BRK and COP; goal: at least 80 M instructions a second, 12.5 ns each), and the worst case of the run
// loops: an accelerator resting on a WAI in I-RAM behind a main CPU whose instructions each let it
// catch up within the step limit of 6 (about 178,800 steps a frame; goal: at most 2 ms a frame).

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "bench/AcceleratorMachine.h"
#include "emulator/cpu/RunLoops.h"

namespace {

using Cpu = KMRD::KX1_CPU65816<KMRD::KX1Core>;

constexpr uint32_t kCodeOffset = 0x10000;  // ROM bank 1, seen by the accelerator at $C1:0000
constexpr uint8_t kCodeBank = 0xC1;

// One pass of a run: its code, filling most of a ROM bank, and how many instructions it holds.
struct Run {
    std::vector<uint8_t> code;
    uint32_t instructions = 0;

    void emit(std::initializer_list<uint8_t> bytes) {
        code.insert(code.end(), bytes);
        ++instructions;
    }
    // An instruction with an immediate of one byte or, when `wide`, two.
    void immediate(uint8_t opcode, uint16_t value, bool wide) {
        if (wide)
            emit({opcode, uint8_t(value), uint8_t(value >> 8)});
        else
            emit({opcode, uint8_t(value)});
    }
};

// Groups of a load from ROM (bank 0 $8000-$FFFF, or $C0 by long addresses) and a store into I-RAM
// (bank 0 $0000-$07FF, the direct page, and $3000-$37FF), repeated with moving addresses. Immediates
// take the row's widths.
Run makeLoadStoreRun(unsigned row) {
    const bool wideA = KMRD::rowHasWideA(row);
    const bool wideIndex = !KMRD::rowHasNarrowIndex(row);
    Run run;
    auto emit = [&](std::initializer_list<uint8_t> bytes) { run.emit(bytes); };
    auto immediate = [&](uint8_t opcode, uint16_t value, bool wide) { run.immediate(opcode, value, wide); };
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

// Groups that leave every register, S and the row as they found them: each register pushed, changed by
// the transfers (TSX and TXS, TSC and TCS, TDC and TCD in pairs) and pulled back; the words of PEA,
// PEI and PER pulled into D, which a PHD and PLD around the group restore.
Run makeStackRun(unsigned) {
    Run run;
    while (run.code.size() < 0xFF00) {
        for (uint8_t push : {0x0B, 0x08, 0x48, 0xDA, 0x5A, 0x8B, 0x4B}) run.emit({push});  // PHD PHP PHA PHX PHY PHB PHK
        for (uint8_t transfer : {0xBA, 0x9A, 0xA8, 0xBB, 0x8A, 0xEB, 0x3B, 0x1B, 0x7B, 0x5B, 0x9B})
            run.emit({transfer});  // TSX TXS TAY TYX TXA XBA TSC TCS TDC TCD TXY
        run.emit({0xF4, 0x00, 0x00});  // PEA $0000
        run.emit({0x2B});              // PLD
        run.emit({0xD4, 0x10});        // PEI ($10): the ROM pointer
        run.emit({0x2B});
        run.emit({0x62, 0x00, 0x00});  // PER $0000
        run.emit({0x2B});
        for (uint8_t pull : {0xAB, 0xAB, 0x7A, 0xFA, 0x68, 0x28, 0x2B}) run.emit({pull});  // PLB PLB PLY PLX PLA PLP PLD
    }
    return run;
}

// Conditional branches and BRA, each taken to the next instruction (the flags are all clear).
Run makeBranchRun(unsigned) {
    Run run;
    while (run.code.size() < 0xFF00)
        for (uint8_t branch : {0x10, 0x50, 0x90, 0xD0, 0x80}) run.emit({branch, 0x00});  // BPL BVC BCC BNE BRA
    return run;
}

// A subroutine of one RTS at the start of the run (jumped over), then JSR to it again and again.
Run makeCallRun(unsigned) {
    Run run;
    run.emit({0x80, 0x01});  // BRA over the subroutine
    run.code.push_back(0x60);  // RTS at $0002
    while (run.code.size() < 0xFF00) {
        run.emit({0x20, 0x02, 0x00});  // JSR $0002
        ++run.instructions;            // and its RTS
    }
    return run;
}

// Groups of ADC, SBC and CMP on A: immediate, direct page, absolute, indexed and long operands from I-RAM
// and ROM. The run starts with CLD or SED, so every add and subtract of it is binary or decimal.
Run makeArithmeticRun(unsigned row, bool decimal) {
    const bool wideA = KMRD::rowHasWideA(row);
    Run run;
    run.emit({uint8_t(decimal ? 0xF8 : 0xD8)});  // SED or CLD
    auto emit = [&](std::initializer_list<uint8_t> bytes) { run.emit(bytes); };
    auto immediate = [&](uint8_t opcode, uint16_t value) { run.immediate(opcode, value, wideA); };
    for (uint32_t group = 0; run.code.size() < 0xFF00; ++group) {
        const uint8_t k = uint8_t(group * 7);
        immediate(0x69, uint16_t(0x1234 + group));                // ADC #
        emit({0x65, uint8_t(0x40 + (group & 0x1F))});             // ADC dp
        immediate(0xE9, uint16_t(0x0987 + group));                // SBC #
        emit({0xED, k, 0x34});                                    // SBC $34kk (I-RAM)
        immediate(0xC9, uint16_t(group * 5));                     // CMP #
        emit({0x7D, k, uint8_t(0x80 + (group & 0x3F))});          // ADC $8kkk,X (ROM)
        emit({0xF5, 0x60});                                       // SBC dp,X
        emit({0xCD, k, 0x35});                                    // CMP $35kk
        emit({0x6F, k, uint8_t(0x10 + (group & 0x0F)), 0xC0});    // ADC $C01kkk (long)
        emit({0xD5, 0x20});                                       // CMP dp,X
    }
    return run;
}

// A = $FFFF, X = Y = 0 in the row's widths, then MVN from ROM bank $C0 into BW-RAM bank $40: one
// execution per byte, X and Y wrapping in their banks (or their low bytes, with 8-bit index).
Run makeBlockMoveRun(unsigned row) {
    Run run;
    if (KMRD::rowHasWideA(row)) {
        run.emit({0xA9, 0xFF, 0xFF});  // LDA #$FFFF
    } else {
        run.emit({0xA9, 0xFF});  // LDA #$FF
        run.emit({0xEB});        // XBA
        run.emit({0xA9, 0xFF});
    }
    if (KMRD::rowHasNarrowIndex(row)) {
        run.emit({0xA2, 0x00});  // LDX #0
        run.emit({0xA0, 0x00});  // LDY #0
    } else {
        run.emit({0xA2, 0x00, 0x00});
        run.emit({0xA0, 0x00, 0x00});
    }
    run.code.insert(run.code.end(), {0x54, 0x40, 0xC0});  // MVN $C0,$40
    run.instructions += 0x10000;
    return run;
}

// Groups of AND, ORA and EOR on A: immediate, direct page, absolute, indexed and long operands from I-RAM
// and ROM.
Run makeLogicRun(unsigned row) {
    const bool wideA = KMRD::rowHasWideA(row);
    Run run;
    auto emit = [&](std::initializer_list<uint8_t> bytes) { run.emit(bytes); };
    auto immediate = [&](uint8_t opcode, uint16_t value) { run.immediate(opcode, value, wideA); };
    for (uint32_t group = 0; run.code.size() < 0xFF00; ++group) {
        const uint8_t k = uint8_t(group * 7);
        immediate(0x09, uint16_t(0x1234 + group));                // ORA #
        emit({0x25, uint8_t(0x40 + (group & 0x1F))});             // AND dp
        immediate(0x49, uint16_t(0x0987 + group));                // EOR #
        emit({0x0D, k, 0x34});                                    // ORA $34kk (I-RAM)
        immediate(0x29, uint16_t(0xF0F0 ^ group));                // AND #
        emit({0x5D, k, uint8_t(0x80 + (group & 0x3F))});          // EOR $8kkk,X (ROM)
        emit({0x15, 0x60});                                       // ORA dp,X
        emit({0x2D, k, 0x35});                                    // AND $35kk
        emit({0x4F, k, uint8_t(0x10 + (group & 0x0F)), 0xC0});    // EOR $C01kkk (long)
        emit({0x05, 0x20});                                       // ORA dp
    }
    return run;
}

// INC dp and ASL abs in turn, on I-RAM bytes that move with the group.
Run makeModifyRun(unsigned) {
    Run run;
    for (uint32_t group = 0; run.code.size() < 0xFF00; ++group) {
        run.emit({0xE6, uint8_t(0x40 + (group & 0x3F))});           // INC dp
        run.emit({0x0E, uint8_t(group * 7), uint8_t(0x34 + (group & 1))});  // ASL $34kk
    }
    return run;
}

Run makeBinaryArithmeticRun(unsigned row) { return makeArithmeticRun(row, false); }
Run makeDecimalArithmeticRun(unsigned row) { return makeArithmeticRun(row, true); }

// The run in ROM bank 1, the pointers in I-RAM, the accelerator released in the row's widths.
struct Machine : AcceleratorMachine {
    uint32_t instructions;
    uint32_t codeBytes;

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

void stepRun(benchmark::State& state, Run (*makeRun)(unsigned), double goalNs) {
    const unsigned row = unsigned(state.range(0));
    Machine machine(makeRun(row), row);
    KMRD::KX1& k = machine.sys->kx1;
    // One pass first: every instruction must be one the run meant (a slot not built charges io and
    // reads no operand, so the pass would end short of the code's end), in the row it started in.
    for (uint32_t i = 0; i < machine.instructions; ++i) Cpu::step(k);
    if (k.pbr != kCodeBank || k.pc != machine.codeBytes || k.widthMode != row)
        state.SkipWithError("the run ended off its code or its row");
    machine.rewind();
    for (auto _ : state) {
        for (uint32_t i = 0; i < machine.instructions; ++i) Cpu::step(k);
        benchmark::DoNotOptimize(k.a);
        machine.rewind();
    }
    const double total = double(state.iterations()) * machine.instructions;
    state.SetItemsProcessed(int64_t(total));
    state.counters["ns_per_instruction"] = benchgoal::nanosecondsEach(total);
    benchgoal::atMost(state, "ns_per_instruction", goalNs);
}

void Kx1StepLoadsStores(benchmark::State& state) { stepRun(state, makeLoadStoreRun, 8); }
void Kx1StepStackTransfers(benchmark::State& state) { stepRun(state, makeStackRun, 6); }
void Kx1StepTakenBranches(benchmark::State& state) { stepRun(state, makeBranchRun, 5); }
void Kx1StepCallsReturns(benchmark::State& state) { stepRun(state, makeCallRun, 7); }
void Kx1StepBlockMove(benchmark::State& state) { stepRun(state, makeBlockMoveRun, 6); }
void Kx1StepBinaryArithmetic(benchmark::State& state) { stepRun(state, makeBinaryArithmeticRun, 5); }
void Kx1StepDecimalArithmetic(benchmark::State& state) { stepRun(state, makeDecimalArithmeticRun, 10); }
void Kx1StepLogic(benchmark::State& state) { stepRun(state, makeLogicRun, 5); }
void Kx1StepModify(benchmark::State& state) { stepRun(state, makeModifyRun, 7); }


// ---- the self-test's code: its image at the start of the ROM; the accelerator starts at $00:8000
// (the calls fixture's reset) in emulation mode as the main CPU's release starts it.
struct SelfTestMachine : AcceleratorMachine {
    explicit SelfTestMachine(const std::vector<uint8_t>& image)
        : AcceleratorMachine([&](std::vector<uint8_t>& rom, std::vector<uint8_t>&) {
              std::copy(image.begin(), image.begin() + std::min(image.size(), rom.size()), rom.begin());
          }) {}
    void start() {
        KMRD::KX1& k = sys->kx1;
        Cpu::reset(k);
        k.pc = 0x8000;
        k.held = 0;
    }
};

void Kx1StepSelfTestCode(benchmark::State& state) {
    std::ifstream file(zund::besideProgram(KX1_SELFTEST_BIN), std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (image.size() < 0x10000) {
        state.SkipWithError("the self-test image is missing");
        return;
    }
    SelfTestMachine machine(image);
    KMRD::KX1& k = machine.sys->kx1;
    // The native part: from the XCE that leaves emulation mode to the one that enters it again.
    machine.start();
    uint32_t instructions = 0;
    while (k.flagE && instructions < 100) {
        Cpu::step(k);
        ++instructions;
    }
    while (!k.flagE && instructions < 10'000'000) {
        Cpu::step(k);
        ++instructions;
    }
    if (!k.flagE || k.iram[0x600] != 0x6D || k.iram[0x601] != 0x1A) {  // fib(20) = 6765 = $1A6D
        state.SkipWithError("the calls code did not run through");
        return;
    }
    for (auto _ : state) {
        machine.start();
        for (uint32_t i = 0; i < instructions; ++i) Cpu::step(k);
        benchmark::DoNotOptimize(k.a);
    }
    const double total = double(state.iterations()) * instructions;
    state.SetItemsProcessed(int64_t(total));
    state.counters["ns_per_instruction"] =
        benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- a WAI in I-RAM at step limit 6, for one frame: 262 lines of 349,440 cycle units, the main CPU
// advancing 3,072 units an instruction (six of the accelerator's 512-unit steps), so the limit never
// cuts a catch-up short and the accelerator steps as often as it ever can.
void Kx1WaitLoopFrame(benchmark::State& state) {
    constexpr int32_t kLineLength = 349440, kLines = 262, kMainInstruction = 3072, kStepLimit = 6;
    AcceleratorMachine machine([](std::vector<uint8_t>&, std::vector<uint8_t>&) {});
    KMRD::System& sys = *machine.sys;
    KMRD::KX1& k = sys.kx1;
    machine.iram[0] = 0xCB;  // WAI at $00:0000
    Cpu::reset(k);
    k.pc = 0x0000;
    k.held = 0;
    k.cycles = 0;
    uint64_t steps = 0;
    for (auto _ : state) {
        for (int line = 0; line < kLines; ++line) {
            for (sys.cycles = 0; sys.cycles < kLineLength; sys.cycles += kMainInstruction)
                KMRD::runloop::interleaveAccelerator(sys, kStepLimit);
            k.cycles -= kLineLength;
        }
        steps += uint64_t(kLineLength / 512) * kLines;
    }
    if (k.pc != 0x0000 || k.waiting != 1) state.SkipWithError("the accelerator left its WAI");
    state.counters["steps_per_frame"] = double(steps) / double(state.iterations());  // the time is a frame's
}

BENCHMARK(Kx1StepLoadsStores)->DenseRange(0, 3)->ArgName("row")->Unit(benchmark::kMicrosecond);
BENCHMARK(Kx1StepStackTransfers)->DenseRange(0, 3)->ArgName("row")->Unit(benchmark::kMicrosecond);
BENCHMARK(Kx1StepTakenBranches)->DenseRange(0, 3)->ArgName("row")->Unit(benchmark::kMicrosecond);
BENCHMARK(Kx1StepCallsReturns)->DenseRange(0, 3)->ArgName("row")->Unit(benchmark::kMicrosecond);
BENCHMARK(Kx1StepBlockMove)->DenseRange(0, 3)->ArgName("row")->Unit(benchmark::kMicrosecond);
BENCHMARK(Kx1StepBinaryArithmetic)->DenseRange(0, 3)->ArgName("row")->Unit(benchmark::kMicrosecond);
BENCHMARK(Kx1StepDecimalArithmetic)->DenseRange(0, 3)->ArgName("row")->Unit(benchmark::kMicrosecond);
BENCHMARK(Kx1StepLogic)->DenseRange(0, 3)->ArgName("row")->Unit(benchmark::kMicrosecond);
BENCHMARK(Kx1StepModify)->DenseRange(0, 3)->ArgName("row")->Unit(benchmark::kMicrosecond);
BENCHMARK(Kx1StepSelfTestCode)->Unit(benchmark::kMillisecond);
BENCHMARK(Kx1WaitLoopFrame)->Unit(benchmark::kMillisecond);

}  // namespace
