// The decorative frame's tint measure of one present (every tenth line and pixel of the picture), and
// one step of the exit animation. Probes without a goal.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/FakeScreen.h"
#include "emulator/video/DecorativeFrame.h"
#include "emulator/video/SdlDisplay.h"

static void MeasureFrameTint(benchmark::State& state) {
    std::vector<uint32_t> picture(256 * 239);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint32_t(i * 2654435761u) | 0xFF000000u;
    for (auto _ : state)
        benchmark::DoNotOptimize(measureFrameTint(picture.data(), 256, 239, 0.2f, 0.3f));
}
BENCHMARK(MeasureFrameTint)->Unit(benchmark::kMicrosecond);

// One step of the exit animation on the fake framebuffer without vsync pacing (the 109 steps of a run
// divided out): fade steps through the frame task, the rest as sprite bands.
static void ExitAnimationStep(benchmark::State& state) {
    FakeScreen screen;
    std::vector<uint8_t> frame(1280 * 720 * 4, 32);
    std::vector<uint32_t> picture(256 * 224);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint32_t(i * 2654435761u) | 0xFF000000u;
    SdlDisplay display;
    display.lowLatency = state.range(0) != 0;
    display.frameBuffer = picture.data();
    display.frameBufferBytes = uint32_t(picture.size() * 4);
    const int32_t source[4] = {0, 0, 256, 224}, view[4] = {201, 24, 877, 672};
    std::memcpy(display.sourceRect, source, sizeof source);
    std::memcpy(display.viewport, view, sizeof view);
    display.decorativeFramePixels = frame.data();
    display.cpuRenderer.Initialize();
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) display.PlayExitTransition();
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - begin;
    state.counters["step_ms"] = spent.count() / (double(state.iterations()) * 109.0);
    display.decorativeFramePixels = nullptr;
    display.cpuRenderer.Shutdown();
}
BENCHMARK(ExitAnimationStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
