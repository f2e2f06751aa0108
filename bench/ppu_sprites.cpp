// Sprite line lists and the sprite layer. Goals: buildSpriteLines at most 20 us per frame with 128
// visible sprites; the sprite layer of a 224-line frame with 128 sprites on screen, 32 on a line, at
// most 0.2 ms.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "emulator/ppu/KPPU.h"

namespace {

using KMRD::KPPU;

void spriteLines128(benchmark::State& state) {
    auto k = std::make_unique<KPPU>();
    KPPU::powerOn(*k, nullptr, 239);
    KPPU::setObjectSelect(*k, static_cast<uint32_t>(state.range(0)) << 5);
    std::vector<uint8_t> oam(544);
    for (int i = 0; i < 128; ++i) {
        oam[4 * i] = static_cast<uint8_t>(i * 29);
        oam[4 * i + 1] = static_cast<uint8_t>((i * 53) % 224);
        oam[4 * i + 2] = static_cast<uint8_t>(i);
        oam[4 * i + 3] = static_cast<uint8_t>(i * 3);
    }
    for (int i = 0; i < 32; ++i) oam[512 + i] = 0xAA; // every sprite large
    KPPU::writeOAMBlock(*k, oam.data(), 544);
    benchgoal::atMost(state, "us", 20);
    for (auto _ : state) {
        KPPU::buildSpriteLines(*k, 239);
        benchmark::DoNotOptimize(k->sprites.aLineSpriteCount[100]);
    }
}
// Size codes 0 (16x16 large), 2 (64x64 large) and 5 (64x64 large, 32x32 small).
BENCHMARK(spriteLines128)->Arg(0)->Arg(2)->Arg(5)->Unit(benchmark::kMicrosecond);

void spriteLayerFrame(benchmark::State& state) {
    auto k = std::make_unique<KPPU>();
    KPPU::powerOn(*k, nullptr, 224);
    // Solid sprite tiles, so every pixel is drawn.
    KPPU::writeVramControl(*k, 0x80);
    KPPU::writeVramAddressLow(*k, 0);
    KPPU::writeVramAddressHigh(*k, 0);
    for (int i = 0; i < 0x8000; ++i) {
        KPPU::writeVramDataLow(*k, 0x5A);
        KPPU::writeVramDataHigh(*k, 0xC3);
    }
    // 16x16 sprites, 16 to a row, rows 7 lines apart: 128 on screen, up to 32 listed on a line.
    std::vector<uint8_t> oam(544);
    for (int i = 0; i < 128; ++i) {
        oam[4 * i] = static_cast<uint8_t>((i % 16) * 16);
        oam[4 * i + 1] = static_cast<uint8_t>((i / 16) * 14 + (i % 2) * 7);
        oam[4 * i + 2] = static_cast<uint8_t>(i);
        oam[4 * i + 3] = static_cast<uint8_t>((i * 5) & 0x3E);
    }
    for (int i = 0; i < 32; ++i) oam[512 + i] = 0xAA;
    KPPU::setObjectSelect(*k, 0x00);
    KPPU::writeOAMBlock(*k, oam.data(), 544);
    KPPU::buildSpriteLines(*k, 224);
    std::vector<uint16_t> colour(256);
    std::vector<uint8_t> depth(256);
    KPPU::ScreenState& screen = k->mainScreen;
    benchgoal::atMost(state, "ms", 0.2);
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
BENCHMARK(spriteLayerFrame)->Unit(benchmark::kMillisecond);

} // namespace
