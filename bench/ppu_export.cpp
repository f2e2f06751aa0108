// Frame export. Goal: a 224-line frame at S = 2 in at most 0.15 ms, at least 4x faster than the
// per-pixel reference conversion.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "emulator/ppu/ArgbConversion.h"
#include "emulator/ppu/FrameExport.h"
#include "emulator/ppu/KPPU.h"

namespace {

using KMRD::KPPU;

std::unique_ptr<KPPU> frameOf224Lines() {
    auto k = std::make_unique<KPPU>();
    KPPU::powerOn(*k, nullptr, 224);
    KPPU::FrameBuffer& f = k->aFrames[0];
    for (int i = 0; i < 224 * 256; ++i) f.pPixels[i] = static_cast<uint16_t>(i * 37);
    f.nRunCount = 1;
    f.aRuns[0] = {0, 0, 15};
    f.aRuns[1].nFirstLine = 224;
    f.nLines256 = 224;
    f.bComplete = 1;
    return k;
}

void exportScale2(benchmark::State& state) {
    auto k = frameOf224Lines();
    std::vector<uint32_t> out(224 * 512);
    benchgoal::atMost(state, "us", 150);
    benchgoal::timeVsBase(state, 1, 0.25);  // at least 4x the scalar path
    for (auto _ : state) {
        KMRD::exportFrame(*k, out.data(), 2);
        benchmark::DoNotOptimize(out[1000]);
    }
}
BENCHMARK(exportScale2)->Unit(benchmark::kMicrosecond);

void scalarScale2(benchmark::State& state) {
    auto k = frameOf224Lines();
    std::vector<uint32_t> out(224 * 512);
    benchgoal::base(state, 1);
    for (auto _ : state) {
        KMRD::ConvertLineToArgbScalar(out.data(), k->aFrames[0].pPixels, 256, 256, 224, 15, true);
        benchmark::DoNotOptimize(out[1000]);
    }
}
BENCHMARK(scalarScale2)->Unit(benchmark::kMicrosecond);

} // namespace
