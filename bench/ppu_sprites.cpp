// Sprite layer per 224-line frame with 128 sprites on screen, 32 on a line. Goal: at most 0.2 ms
// per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "emulator/ppu/KPPU.h"

namespace {

using KMRD::KPPU;

void spritesFrame(benchmark::State& state) {
    auto k = std::make_unique<KPPU>();
    KPPU::powerOn(*k, nullptr, 224);
    std::mt19937 rng(3);
    KPPU::writeVramControl(*k, 0x80);
    KPPU::writeVramAddressLow(*k, 0);
    KPPU::writeVramAddressHigh(*k, 0);
    for (int i = 0; i < 0x8000; ++i) {
        KPPU::writeVramDataLow(*k, rng() & 0xFF);
        KPPU::writeVramDataHigh(*k, rng() & 0xFF);
    }
    // 16x16 sprites in 8 rows of 16, 16 lines apart: 32 sprites (64 tile columns... cut to 34) a line.
    std::vector<uint8_t> oam(544, 0);
    for (int i = 0; i < 128; ++i) {
        oam[4 * i] = static_cast<uint8_t>((i % 16) * 16);
        oam[4 * i + 1] = static_cast<uint8_t>((i / 16) * 14 + (i % 2) * 7);
        oam[4 * i + 2] = static_cast<uint8_t>(rng());
        oam[4 * i + 3] = static_cast<uint8_t>(rng() & 0x3E);
    }
    for (int i = 512; i < 544; ++i) oam[i] = 0xAA; // every sprite large
    KPPU::setObjectSelect(*k, 0x00);
    KPPU::writeOAMAddressLow(k->sprites, 0);
    KPPU::writeOAMAddressHigh(k->sprites, 0);
    KPPU::writeOAMBlock(*k, oam.data(), 544);
    KPPU::buildSpriteLines(*k, 224);
    std::vector<uint16_t> colour(256);
    std::vector<uint8_t> depth(256);
    KPPU::ScreenState& screen = k->mainScreen;
    for (auto _ : state) {
        for (int line = 0; line < 224; ++line) {
            screen.pOut = colour.data();
            screen.pAux = depth.data();
            k->nRenderedLine = static_cast<int16_t>(line);
            KPPU::renderLine_03(*k, screen, 4);
        }
        benchmark::DoNotOptimize(colour[100]);
    }
}
BENCHMARK(spritesFrame)->Unit(benchmark::kMillisecond);

} // namespace
