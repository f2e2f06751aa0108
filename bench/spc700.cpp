// One emulated second of sound-CPU time (1,024,000 cycles) through the frame runner's inline step;
// the goal is at most 10 ms per emulated second (100x real time). The program mixes what a sound
// driver does: table reads, ALU work, word operations, MUL, timer polling and DSP register writes.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "emulator/apu/tests/spc700_machine.h"

namespace {

using KMRD::SoundCPU;
using spc700test::Encoder;
using spc700test::Machine;

constexpr int64_t kCyclesPerSecond = 1'024'000;

Encoder driverLikeProgram() {
    Encoder program(0x0400);
    program.label("start")
        .emit("MOV X,#imm", {0x00})
        .label("loop")
        .emit("MOV A,!abs+X", {0x0800})
        .emit("ADC A,dp", {0x10})
        .emit("MOV dp,A", {0x10})
        .emit("CMP A,#imm", {0x80})
        .emit("BCC rel", {"low"})
        .emit("EOR A,#imm", {0xFF})
        .label("low")
        .emit("MOVW YA,dp", {0x12})
        .emit("INCW dp", {0x12})
        .emit("MUL YA")
        .emit("MOV !abs+X,A", {0x0900})
        .emit("INC X")
        .emit("BNE rel", {"loop"})
        .emit("MOV dp,#imm", {0xF2, 0x00})
        .emit("MOV dp,A", {0xF3})
        .emit("MOV Y,dp", {0xFD})
        .emit("CALL !abs", {"tick"})
        .emit("BRA rel", {"start"})
        .label("tick")
        .emit("PUSH A")
        .emit("MOV A,dp", {0x14})
        .emit("CLRC")
        .emit("ADC A,#imm", {0x01})
        .emit("MOV dp,A", {0x14})
        .emit("POP A")
        .emit("RET");
    return program;
}

void OneEmulatedSecond(benchmark::State& state) {
    Machine machine;
    SoundCPU& cpu = machine.cpu;
    machine.loadProgram(driverLikeProgram());
    cpu.writeIO(0xFA, 0x10); // timer 0 every 16 steps of 8 kHz
    cpu.writeIO(0xF1, 0x01);
    const int64_t unitsPerSecond = kCyclesPerSecond * SoundCPU::s_cycleCost;
    benchgoal::atMost(state, "ms", 10);
    for (auto _ : state) {
        for (int64_t elapsed = 0; elapsed < unitsPerSecond; elapsed += KMRD::g_lineLength) {
            while (cpu.cycles < KMRD::g_lineLength) {
                if (cpu.timerLines == 0 && cpu.nextTimer <= 2 && cpu.cycles >= int64_t(cpu.timerOffset))
                    cpu.advanceTimers();
                const uint8_t opcode = cpu.read8(cpu.pc++);
                (cpu.*SoundCPU::s_opcodeDispatch[opcode])();
            }
            cpu.cycles -= KMRD::g_lineLength;
            if (cpu.timerLines > 0) --cpu.timerLines;
        }
        benchmark::DoNotOptimize(cpu.ram[0x10]);
    }
}
BENCHMARK(OneEmulatedSecond)->Unit(benchmark::kMillisecond);

} // namespace
