// Picture rendering per 224-line frame: line-range renderer 1 on mode 1 with three layers, a sub
// screen and colour maths, and the compositing alone. Goals: renderer 1 at most 1.2 ms per frame
// (callgrind: at most 8 M instructions), compositing at most 0.15 ms per frame. The mosaic (size 4 on
// BG1 and BG2) and offset-per-tile (mode 2, offsets from BG3) frames show what those members add.
// Band renderer 4 on mode 1 with three layers and 64 sprites on the main screen: at most 0.5 ms per
// frame (callgrind: at most 3 M instructions) and at least twice as fast as renderer 1 on the same
// state (renderer1ThreeLayersSprites). The callgrind counts are taken by hand; the mosaic and
// offset-per-tile frames are probes without a goal.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <memory>
#include <random>

#include "emulator/ppu/KPPU.h"

namespace {

using KMRD::KPPU;

std::unique_ptr<KPPU> mode1Scene() {
    auto k = std::make_unique<KPPU>();
    KPPU::powerOn(*k, nullptr, 224);
    std::mt19937 rng(1);
    KPPU::writeVramControl(*k, 0x80);
    KPPU::writeVramAddressLow(*k, 0);
    KPPU::writeVramAddressHigh(*k, 0);
    for (int i = 0; i < 0x8000; ++i) {
        // Maps in the top quarter hold small tile numbers; the tiles below are random pixels.
        const uint32_t word = i >= 0x6000 ? (rng() & 0xE3FF) % 0x400 | (rng() & 0xFC00) : rng();
        KPPU::writeVramDataLow(*k, word & 0xFF);
        KPPU::writeVramDataHigh(*k, word >> 8);
    }
    k->nCgramAddr = 0;
    for (int i = 0; i < 512; ++i) KPPU::writeCGRAMData(*k, rng() & 0xFF);
    KPPU::setBGMode(*k, 0x01);
    KPPU::setScreenBase(*k, 0, 0x60);
    KPPU::setScreenBase(*k, 1, 0x64);
    KPPU::setScreenBase(*k, 2, 0x68);
    KPPU::setCharBase12(*k, 0x20);
    KPPU::setCharBase34(*k, 0x04);
    KPPU::setMainLayers(*k, 0x03);
    KPPU::setSubLayers(*k, 0x04);
    KPPU::setColourMathSelect(*k, 0x02);
    KPPU::setColourMathLayers(*k, 0x43);
    KPPU::writeINIDISP(*k, 0x0F);
    return k;
}

void renderer1Mode1(benchmark::State& state) {
    auto k = mode1Scene();
    benchgoal::atMost(state, "ms", 1.2);
    for (auto _ : state) {
        KPPU::beginFrame(*k);
        k->nTargetLine = 224;
        KPPU::renderLines1(*k);
        benchmark::DoNotOptimize(k->pCurFrame->pPixels[1000]);
    }
}
BENCHMARK(renderer1Mode1)->Unit(benchmark::kMillisecond);

// Three layers and 64 sprites (16x16, spread over the picture) on the main screen, no colour maths:
// the state that selects renderer 4.
std::unique_ptr<KPPU> mode1SpriteScene() {
    auto k = mode1Scene();
    std::mt19937 rng(2);
    uint8_t oam[544] = {};
    for (int i = 0; i < 128; ++i) {
        oam[4 * i] = static_cast<uint8_t>(rng() % 240);
        oam[4 * i + 1] = i < 64 ? static_cast<uint8_t>(rng() % 208) : 0xF0;
        oam[4 * i + 2] = static_cast<uint8_t>(rng());
        oam[4 * i + 3] = static_cast<uint8_t>(rng() & 0x3F);
    }
    for (int i = 512; i < 544; ++i) oam[i] = 0xAA; // every sprite large
    KPPU::setObjectSelect(*k, 0x02);
    KPPU::writeOAMAddressLow(k->sprites, 0);
    KPPU::writeOAMAddressHigh(k->sprites, 0);
    KPPU::writeOAMBlock(*k, oam, 544);
    KPPU::setSubLayers(*k, 0x00);
    KPPU::setColourMathLayers(*k, 0x00);
    KPPU::setMainLayers(*k, 0x17);
    return k;
}

void renderFrameWith(benchmark::State& state, KPPU::RenderLinesFn renderer) {
    auto k = mode1SpriteScene();
    if (renderer == KPPU::renderLines4) {
        benchgoal::atMost(state, "ms", 0.5);
        benchgoal::timeVsBase(state, 1, 0.5);  // at least twice as fast as renderer 1
    } else {
        benchgoal::base(state, 1);
    }
    for (auto _ : state) {
        KPPU::beginFrame(*k);
        k->nTargetLine = 224;
        renderer(*k);
        benchmark::DoNotOptimize(k->pCurFrame->pPixels[1000]);
    }
    state.counters["renderer"] = k->nRenderLinesId;
}

void renderer4ThreeLayersSprites(benchmark::State& state) { renderFrameWith(state, KPPU::renderLines4); }
BENCHMARK(renderer4ThreeLayersSprites)->Unit(benchmark::kMillisecond);

void renderer1ThreeLayersSprites(benchmark::State& state) { renderFrameWith(state, KPPU::renderLines1); }
BENCHMARK(renderer1ThreeLayersSprites)->Unit(benchmark::kMillisecond);

void compositing(benchmark::State& state) {
    auto k = mode1Scene();
    benchgoal::atMost(state, "ms", 0.15);
    for (auto _ : state) {
        k->mainScreen.pOut = k->aFrames[0].pPixels;
        for (int line = 0; line < 224; ++line) {
            k->subScreen.pOut = KPPU::s_subColourLines;
            KPPU::composeLines(*k, 1);
        }
        benchmark::DoNotOptimize(k->aFrames[0].pPixels[1000]);
    }
}
BENCHMARK(compositing)->Unit(benchmark::kMillisecond);

void renderFrame(benchmark::State& state, KPPU& k) {
    for (auto _ : state) {
        KPPU::beginFrame(k);
        k.nTargetLine = 224;
        KPPU::renderLines1(k);
        benchmark::DoNotOptimize(k.pCurFrame->pPixels[1000]);
    }
}

void renderer1Mosaic(benchmark::State& state) {
    auto k = mode1Scene();
    KPPU::setMosaic(*k, 0x33);
    renderFrame(state, *k);
}
BENCHMARK(renderer1Mosaic)->Unit(benchmark::kMillisecond);

void renderer1OffsetPerTile(benchmark::State& state) {
    auto k = mode1Scene();
    KPPU::setBGMode(*k, 0x02);
    renderFrame(state, *k);
}
BENCHMARK(renderer1OffsetPerTile)->Unit(benchmark::kMillisecond);

} // namespace
