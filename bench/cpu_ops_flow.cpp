// Control-flow costs through the default step on host pages. Goals: a JSR/RTS pair at most 15 ns,
// a taken BNE at most 5 ns, MVN at most 8 ns per byte moved.
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "emulator/cpu/System.h"

namespace {

using KMRD::CPU65816;
using KMRD::System;

// A native-mode CPU with work RAM mapped and only the handlers the benchmarks run.
std::unique_ptr<System> nativeSystem() {
    auto sys = std::make_unique<System>();
    System::clearMemoryMap(sys->pages);
    sys->mapWorkRam();
    sys->s = 0x1FFF;
    auto& table = CPU65816<System>::s_opcodeDispatch;
    table[0x20] = &CPU65816<System>::do20;
    table[0x60] = &CPU65816<System>::do60;
    table[0xD0] = &CPU65816<System>::doD0;
    table[0x54] = &CPU65816<System>::do54;
    return sys;
}

void jsrRtsPair(benchmark::State& state) {
    auto sys = nativeSystem();
    const uint8_t program[] = {0x20, 0x00, 0x11};  // $7E:1000 JSR $1100
    std::copy(std::begin(program), std::end(program), sys->workRam + 0x1000);
    sys->workRam[0x1100] = 0x60;                    // RTS
    for (auto _ : state) {
        sys->programCounter = 0x7E1000;
        sys->step();
        sys->step();
    }
    benchmark::DoNotOptimize(sys->cycles);
    if (sys->programCounter != 0x7E1003) state.SkipWithError("the pair did not return");
    benchgoal::atMost(state, "ns", 15);
}
BENCHMARK(jsrRtsPair);

void takenBne(benchmark::State& state) {
    auto sys = nativeSystem();
    sys->workRam[0x1000] = 0xD0;  // BNE to itself
    sys->workRam[0x1001] = 0xFE;
    sys->programCounter = 0x7E1000;
    sys->flagZ = 0;
    for (auto _ : state) sys->step();
    benchmark::DoNotOptimize(sys->cycles);
    if (sys->programCounter != 0x7E1000) state.SkipWithError("the branch was not taken");
    benchgoal::atMost(state, "ns", 5);
}
BENCHMARK(takenBne);

// One iteration moves 4 KiB from $7F:0000 to $7E:4000; counters report time per byte.
void mvnPerByte(benchmark::State& state) {
    auto sys = nativeSystem();
    const uint8_t program[] = {0x54, 0x7E, 0x7F};  // $7E:1000 MVN $7F -> $7E
    std::copy(std::begin(program), std::end(program), sys->workRam + 0x1000);
    constexpr int kBytes = 4096;
    for (auto _ : state) {
        sys->programCounter = 0x7E1000;
        sys->a = kBytes - 1;
        sys->x = 0x0000;
        sys->y = 0x4000;
        for (int i = 0; i < kBytes; ++i) sys->step();
    }
    benchmark::DoNotOptimize(sys->workRam[0x4000]);
    if (sys->a != 0xFFFF || sys->programCounter != 0x7E1003) state.SkipWithError("the move did not finish");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBytes);
    state.counters["ns_per_byte"] = benchgoal::nanosecondsEach(double(state.iterations()) * kBytes);
    benchgoal::atMost(state, "ns_per_byte", 8);

}
BENCHMARK(mvnPerByte);

}  // namespace
