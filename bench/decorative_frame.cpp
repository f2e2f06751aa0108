// The decorative frame's tint measure of one present (every tenth line and pixel of the picture).
#include <benchmark/benchmark.h>

#include <vector>

#include "emulator/video/DecorativeFrame.h"

static void MeasureFrameTint(benchmark::State& state) {
    std::vector<uint32_t> picture(256 * 239);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint32_t(i * 2654435761u) | 0xFF000000u;
    for (auto _ : state)
        benchmark::DoNotOptimize(measureFrameTint(picture.data(), 256, 239, 0.2f, 0.3f));
}
BENCHMARK(MeasureFrameTint)->Unit(benchmark::kMicrosecond);
