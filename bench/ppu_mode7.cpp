// One mode 7 line of 256 pixels (rotated and scaled plane). Goal: at most 1.5 us per line.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <memory>
#include <random>
#include <vector>

#include "emulator/ppu/KPPU.h"

namespace {

using KMRD::KPPU;

void mode7Line(benchmark::State& state) {
    auto k = std::make_unique<KPPU>();
    KPPU::powerOn(*k, nullptr, 224);
    // A fixed seed makes the random VRAM contents the same on every run, so timings can be
    // compared.
    std::mt19937 rng(7);
    KPPU::writeVramControl(*k, 0x80);
    KPPU::writeVramAddressLow(*k, 0);
    KPPU::writeVramAddressHigh(*k, 0);
    // Writes 0x8000 low/high byte pairs from word address 0, filling VRAM with random data.
    for (int i = 0; i < 0x8000; ++i) {
        KPPU::writeVramDataLow(*k, rng() & 0xFF);
        KPPU::writeVramDataHigh(*k, rng() & 0xFF);
    }
    KPPU::setBGMode(*k, 7);
    KPPU::setMainLayers(*k, 1);
    k->nM7A = 300, k->nM7B = -90, k->nM7C = 90, k->nM7D = 300;
    k->nM7CentreX = 128, k->nM7CentreY = 112;
    std::vector<uint16_t> colour(256);
    std::vector<uint8_t> depth(256);
    int line = 0;
    benchgoal::atMost(state, "us", 1.5);
    for (auto _ : state) {
        k->mainScreen.pOut = colour.data();
        k->mainScreen.pAux = depth.data();
        k->nRenderedLine = static_cast<int16_t>(line);
        line = (line + 1) % 224;
        // Cleared before every render so each line starts from an all-zero depth buffer, not the
        // previous line's values.
        std::fill(depth.begin(), depth.end(), 0);
        KPPU::renderLine_28(*k, k->mainScreen, 0);
        benchmark::DoNotOptimize(colour[100]);
    }
}
BENCHMARK(mode7Line)->Unit(benchmark::kMicrosecond);

} // namespace
