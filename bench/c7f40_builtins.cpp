// The $7F40 coprocessor's native routines, one call each on a console with a title of group B and
// inputs in data RAM, work RAM and registers. Each stands for thousands of program instructions and
// runs about once a frame. Goals: 0x000 with 128 parts <= 20 us, 0x300 on a 64 x 64 destination
// <= 100 us, 0x210 <= 0.2 us. The other routines are probes without a goal.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstdint>
#include <initializer_list>

#include "emulator/cpu/System.h"
#include "emulator/cpu/testing/TestLoader.h"

namespace {

using KMRD::Coprocessor7F40;

class Bench {
public:
    Bench() { console.loadWithoutRom(KMRD::testing::loadSettingsFor({.titleNumber = 4412, .chipKind = 4})); }

    Coprocessor7F40& cop() { return console.system().coprocessor7F40; }
    void ram(uint32_t offset, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            cop().window[offset++ & 0xFFF] = b;
    }
    void workRam(uint32_t offset, uint8_t value) { console.system().workRam[offset] = value; }
    // Registers r0, r1, ... in order.
    void registers(std::initializer_list<uint32_t> values) {
        int n = 0;
        for (uint32_t value : values)
            cop().writeRegister24(uint16_t(Coprocessor7F40::kRegisterFile + 3 * n++), int32_t(value));
    }
    // Inputs of the sprite table builder over a bitmap for the destination walks.
    void inputs() {
        for (uint32_t at = 0x600; at < 0x1000; ++at)
            cop().window[at] = uint8_t(at * 13);
        // 0x000: 8 objects of 16 kept parts each (128 sprites), the part list at $7E:2000.
        ram(0x620, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        for (uint32_t object = 0; object < 8; ++object)
            ram(0x220 + 16 * object,
                {uint8_t(20 * object), 0, 40, 0, 0x30, 0, uint8_t(object << 6), 0x00, 0x20, 0x7E});
        workRam(0x2000, 16);
        for (uint32_t part = 0; part < 16; ++part) {
            workRam(0x2001 + 4 * part, uint8_t(part & 1 ? 0x22 : 0x04));
            workRam(0x2002 + 4 * part, uint8_t(part * 3));
            workRam(0x2003 + 4 * part, uint8_t(part * 5));
            workRam(0x2004 + 4 * part, uint8_t(part));
        }
    }

    KMRD::testing::TestConsole console;
};

// Calls the routine once an iteration; `restore` puts back inputs the routine uses up.
template <void (Coprocessor7F40::*routine)()>
void run(benchmark::State& state, Bench& bench, void (*restore)(Bench&) = nullptr) {
    Coprocessor7F40& cop = bench.cop();
    for (auto _ : state) {
        if (restore != nullptr) restore(bench);
        cop.cost = 0;
        (cop.*routine)();
        benchmark::DoNotOptimize(cop.window[0]);
    }
}

void spriteTable128(benchmark::State& state) {
    Bench bench;
    bench.inputs();
    benchgoal::atMost(state, "us", 20);
    run<&Coprocessor7F40::builtin000>(state, bench);
}

void polar(benchmark::State& state) {
    Bench bench;
    bench.registers({300, 0x7000});
    benchgoal::atMost(state, "us", 0.2);
    run<&Coprocessor7F40::builtin210>(state, bench);
}

// 0x300, 0x700 and 0xB00: a 32 x 32 source turned and scaled into 64 x 64 destination pixels (8 x 8
// tiles).
template <void (Coprocessor7F40::*routine)()> void bitmapWalk64(benchmark::State& state) {
    Bench bench;
    bench.inputs();
    bench.registers({77, 16, 16, 64, 0x80, 32, 32, 64 << 8});
    if (routine == &Coprocessor7F40::builtin300) benchgoal::atMost(state, "us", 100);

    run<routine>(state, bench);
}

// 64 points.
void pointList64(benchmark::State& state) {
    Bench bench;
    for (uint32_t i = 0; i < 64; ++i)
        bench.ram(12 * i, {0, uint8_t(i * 7), 0, 0, 0, uint8_t(i * 11), 0, 0, 0, uint8_t(i * 3), 1, 0});
    bench.registers({64, 5, 17, 40, 1000, 256});
    run<&Coprocessor7F40::builtin500>(state, bench);
}

// 64 elements over 8 vertices in work RAM ($08:0100), their count restored for every call.
void wireFrameRegisters(Bench& bench) {
    for (uint32_t v = 0; v < 8; ++v) {
        for (uint32_t axis = 0; axis < 3; ++axis) {
            const int16_t c = (v >> axis & 1) ? 100 : -100;
            bench.workRam(0x100 + 6 * v + 2 * axis, uint8_t(c));
            bench.workRam(0x101 + 6 * v + 2 * axis, uint8_t(c >> 8));
        }
    }
    for (uint32_t e = 0; e < 64; ++e) {
        const uint32_t at = 0x3000 + 5 * e;
        bench.workRam(at, uint8_t(6 * (e % 8)));
        bench.workRam(at + 1, 0x01);
        bench.workRam(at + 2, uint8_t(6 * ((e + 3) % 8)));
        bench.workRam(at + 3, 0x01);
        bench.workRam(at + 4, 1);
    }
    bench.registers({0x7E3000, 256, 0x0A0503, 0, 0, 800});
}

void restoreElementCount(Bench& bench) {
    bench.ram(0x292, {0, 0, 0, 64});
}

void wireFrame64(benchmark::State& state) {
    Bench bench;
    wireFrameRegisters(bench);
    run<&Coprocessor7F40::builtin800>(state, bench, restoreElementCount);
}

void clearAndWireFrame64(benchmark::State& state) {
    Bench bench;
    wireFrameRegisters(bench);
    run<&Coprocessor7F40::builtin801>(state, bench, restoreElementCount);
}

// 160 buffer rows, five groups each.
void bufferPacking(benchmark::State& state) {
    Bench bench;
    for (uint32_t row = 0; row < 160; ++row)
        bench.ram(0xB00 + row, {5});
    bench.registers({0x7E4000, 0});
    run<&Coprocessor7F40::builtinC00>(state, bench);
}

BENCHMARK(spriteTable128)->Unit(benchmark::kMicrosecond);
BENCHMARK(polar)->Unit(benchmark::kNanosecond);
BENCHMARK_TEMPLATE(bitmapWalk64, &Coprocessor7F40::builtin300)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(bitmapWalk64, &Coprocessor7F40::builtin700)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(bitmapWalk64, &Coprocessor7F40::builtinB00)->Unit(benchmark::kMicrosecond);
BENCHMARK(pointList64)->Unit(benchmark::kMicrosecond);
BENCHMARK(wireFrame64)->Unit(benchmark::kMicrosecond);
BENCHMARK(clearAndWireFrame64)->Unit(benchmark::kMicrosecond);
BENCHMARK(bufferPacking)->Unit(benchmark::kMicrosecond);

} // namespace
