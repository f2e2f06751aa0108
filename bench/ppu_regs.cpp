// Register decoding costs, drawing excluded. Goals: a write that changes nothing returns early;
// one BG1HOFS write per line adds at most 10 us of decoding per frame. The unchanged writes and the
// window edges are probes without a figure goal.

#include <memory>

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "emulator/ppu/KPPU.h"

namespace {

using KMRD::KPPU;

void noDrawing(KPPU& k) { k.nRenderedLine = k.nTargetLine; }

std::unique_ptr<KPPU> poweredOn() {
    auto k = std::make_unique<KPPU>();
    KPPU::powerOn(*k, nullptr, 224);
    KPPU::setBGMode(*k, 1);
    KPPU::setMainLayers(*k, 0x17);
    k->pRenderLines = noDrawing;
    return k;
}

void hofsEveryLine(benchmark::State& state) {
    auto k = poweredOn();
    uint32_t scroll = 0;
    benchgoal::atMost(state, "us", 10);
    for (auto _ : state) {
        for (int line = 1; line <= 224; ++line) {
            k->nTargetLine = static_cast<int16_t>(line);
            KPPU::writeBGHOFS(*k, 0, scroll & 0xFF);
            KPPU::writeBGHOFS(*k, 0, (scroll >> 8) & 3);
            ++scroll;
        }
        k->nTargetLine = k->nRenderedLine = 0;
    }
    benchmark::DoNotOptimize(k->layers[0].nScrollX);
}
BENCHMARK(hofsEveryLine)->Unit(benchmark::kMicrosecond);

void unchangedWrites(benchmark::State& state) {
    auto k = poweredOn();
    for (auto _ : state) {
        KPPU::setBGMode(*k, 1);
        KPPU::setSubLayers(*k, k->subScreen.nLayersReg);
        KPPU::setColourMathLayers(*k, k->nMathReg);
        KPPU::setWindowSelect(*k, 0, k->nWindowSel & 0xFF);
    }
}
BENCHMARK(unchangedWrites);

void windowEdgeEveryLine(benchmark::State& state) {
    auto k = poweredOn();
    KPPU::setWindowSelect(*k, 0, 0x02);
    KPPU::setMainWindowLayers(*k, 0x01);
    for (auto _ : state) {
        for (int line = 1; line <= 224; ++line) {
            k->nTargetLine = static_cast<int16_t>(line);
            KPPU::setWindowEdge(*k, 0, static_cast<uint32_t>(line));
            KPPU::setWindowEdge(*k, 1, static_cast<uint32_t>(line + 20));
            k->pRenderLines = noDrawing; // the window rebuild chooses a drawing renderer again
        }
        k->nTargetLine = k->nRenderedLine = 0;
    }
}
BENCHMARK(windowEdgeEveryLine)->Unit(benchmark::kMicrosecond);

} // namespace
