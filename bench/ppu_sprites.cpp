// Sprite line lists. Goal: buildSpriteLines at most 20 us per frame with 128 visible sprites.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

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
    for (auto _ : state) {
        KPPU::buildSpriteLines(*k, 239);
        benchmark::DoNotOptimize(k->sprites.aLineSpriteCount[100]);
    }
}
// Size codes 0 (16x16 large), 2 (64x64 large) and 5 (64x64 large, 32x32 small).
BENCHMARK(spriteLines128)->Arg(0)->Arg(2)->Arg(5)->Unit(benchmark::kMicrosecond);

} // namespace
