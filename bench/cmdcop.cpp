// The command coprocessor's port. PortByte: the time of one port byte over a stream of matrix
// products (a command byte, six parameter bytes and six result reads each), reported per byte.
// RotateAttitude: command 0x14, the heaviest of the arithmetic commands, from its command byte to
// its last result byte. Probes without a goal.


#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/CommandPort.h"
#include "emulator/coprocessors/CommandCoprocessor.h"

namespace {

using command_bench::kPort;
using command_bench::writeWord;

void PortByte(benchmark::State& state) {
    KMRD::CommandCoprocessor unit{};
    unit.resetPort();
    unit.write(kPort, 0x01); // M0 from a scale and three angles
    for (uint16_t word : {0x7FFF, 0x1234, 0x2345, 0x3456})
        writeWord(unit, word);
    uint16_t x = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        unit.write(kPort, 0x09);
        writeWord(unit, x);
        writeWord(unit, uint16_t(x * 3));
        writeWord(unit, uint16_t(x ^ 0x5555));
        for (int i = 0; i < 6; ++i)
            sum += unit.read(kPort);
        ++x;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["per_byte"] =
        benchmark::Counter(13, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RotateAttitude(benchmark::State& state) {
    KMRD::CommandCoprocessor unit{};
    unit.resetPort();
    uint16_t angle = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        unit.write(kPort, 0x14);
        writeWord(unit, angle);
        writeWord(unit, uint16_t(angle * 5));
        writeWord(unit, uint16_t(angle * 7 + 0x1000));
        writeWord(unit, 300);
        writeWord(unit, uint16_t(-200));
        writeWord(unit, 100);
        for (int i = 0; i < 6; ++i)
            sum += unit.read(kPort);
        angle = uint16_t(angle + 0x0101);
    }
    benchmark::DoNotOptimize(sum);
}

} // namespace

BENCHMARK(PortByte);
BENCHMARK(RotateAttitude);
