// The command coprocessor's projection family through its port, each from the command byte to the
// last result byte. Setup: command 0x02 with a turning view. Project: command 0x06 over a spread of
// points. RasterLine: the eight reads of one line of a stream (a frame takes 224 lines). Probes
// without a goal.


#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/CommandPort.h"
#include "emulator/coprocessors/CommandCoprocessor.h"

namespace {

using command_bench::kPort;
using command_bench::writeWord;

uint32_t readBytes(KMRD::CommandCoprocessor& unit, int count) {
    uint32_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum += unit.read(kPort);
    return sum;
}

void setUp(KMRD::CommandCoprocessor& unit, uint16_t turn) {
    unit.write(kPort, 0x02);
    for (uint16_t word : {0, 0, 0, 300, 256})
        writeWord(unit, word);
    writeWord(unit, turn);
    writeWord(unit, 0x2AAA);
}

void Setup(benchmark::State& state) {
    KMRD::CommandCoprocessor unit{};
    unit.resetPort();
    uint16_t turn = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        setUp(unit, turn);
        sum += readBytes(unit, 8);
        turn = uint16_t(turn + 0x0123);
    }
    benchmark::DoNotOptimize(sum);
}

void Project(benchmark::State& state) {
    KMRD::CommandCoprocessor unit{};
    unit.resetPort();
    setUp(unit, 0x1555);
    readBytes(unit, 8);
    uint16_t x = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        unit.write(kPort, 0x06);
        writeWord(unit, uint16_t(x & 0x0FFF));
        writeWord(unit, uint16_t((x * 7) & 0x0FFF));
        writeWord(unit, uint16_t(x & 0x00FF));
        sum += readBytes(unit, 6);
        x = uint16_t(x + 37);
    }
    benchmark::DoNotOptimize(sum);
}

void RasterLine(benchmark::State& state) {
    KMRD::CommandCoprocessor unit{};
    unit.resetPort();
    setUp(unit, 0x1555);
    readBytes(unit, 8);
    unit.write(kPort, 0x0A);
    writeWord(unit, uint16_t(-130));
    uint32_t sum = 0;
    for (auto _ : state)
        sum += readBytes(unit, 8);
    benchmark::DoNotOptimize(sum);
}

} // namespace

BENCHMARK(Setup);
BENCHMARK(Project);
BENCHMARK(RasterLine);
