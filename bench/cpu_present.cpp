// A full CPU-renderer present (frame task and game area, 3 workers and the caller) on the fake
// framebuffer without vsync pacing. A probe without a goal.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/FakeScreen.h"
#include "emulator/video/SpriteDraw.h"
#include "emulator/video/cpu/CpuRenderer.h"

static void CpuPresent(benchmark::State& state) {
    FakeScreen screen;
    CpuRenderer renderer;
    renderer.Initialize();
    std::vector<uint8_t> frame(1280 * 720 * 4, 32);
    std::vector<uint32_t> picture(256 * 256, 0xFF4080C0u);
    const int32_t params[4] = {120, -20, 85, 10};
    const bool lowLatency = state.range(0) != 0;
    for (auto _ : state)
        renderer.Render(frame.data(), 201, 24, 0.5f, 0.8f, 0.9f, picture.data(), 256, 224, false, 0, true, params,
                        lowLatency, SpriteList{});
    renderer.Shutdown();
}
BENCHMARK(CpuPresent)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
