// One GL present (upload, mesh, swap) of a 256 x 224 picture with scanlines, on the offscreen driver.
// Goal: at most 5 ms a present. With Mesa's software GL most of that is the rasterizer's own threads
// (llvmpipe), which share the pinned core; the counters split the CPU time between the presenting
// thread (our code and the GL calls it makes; goal: at most 1 ms) and the process's other threads.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstdlib>
#include <ctime>
#include <vector>

#include "emulator/video/ScanlineMesh.h"
#include "emulator/video/SdlDisplay.h"

static double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

static void PresentGlScanlines(benchmark::State& state) {

    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SdlDisplay display;
    std::vector<uint32_t> picture(256 * 256);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint32_t(i * 2654435761u) | 0xFF000000u;
    display.cpuRender = false;
    display.filter = 2;
    display.magFilter = 0;
    display.frameBuffer = picture.data();
    display.frameBufferBytes = uint32_t(picture.size() * 4);
    const int32_t source[4] = {0, 0, 256, 224}, view[4] = {201, 24, 877, 672};
    std::copy(source, source + 4, display.sourceRect);
    std::copy(view, view + 4, display.viewport);
    buildScanlineMesh(120, -20, 85, 10);
    if (!display.createWindowAndSemaphores(0)) {
        state.SkipWithError("no window");
        return;
    }
    display.InitGraphics();
    // The present asks for one swap per refresh; measured here is the work, not the pacing.
    SDL_GL_SetSwapInterval(0);
    benchgoal::atMost(state, "ms", 5);
    const double threadBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) display.PresentFrame();
    const double thread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
    const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    const double presents = double(state.iterations());
    state.counters["presenting_thread_cpu_ms"] = thread * 1e3 / presents;
    state.counters["other_threads_cpu_ms"] = (process - thread) * 1e3 / presents;
    benchgoal::atMost(state, "presenting_thread_cpu_ms", 1);

    display.ShutdownGraphics();
    display.destroyWindowAndSemaphores();
}
BENCHMARK(PresentGlScanlines)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
