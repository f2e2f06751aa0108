// A full CPU-renderer present (frame task and game area, 3 workers and the caller) on the fake
// framebuffer without vsync pacing.
#include <benchmark/benchmark.h>

#include <vector>

#include "emulator/video/SpriteDraw.h"
#include "emulator/video/cpu/CpuRenderer.h"
#include "platform/framebuffer/FramebufferDevice.h"

static void CpuPresent(benchmark::State& state) {
    zund::platform::FakeFramebufferDevice fake;
    fb_var_screeninfo info{};
    info.xres = 1280, info.yres = 720, info.yres_virtual = 1440, info.bits_per_pixel = 32;
    fake.setVariableInfo(info);
    CpuRenderer::setFramebufferDevice(&fake);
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
    CpuRenderer::setFramebufferDevice(nullptr);
}
BENCHMARK(CpuPresent)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
