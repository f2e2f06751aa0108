// The audio callback on a 512-frame buffer (goal: at most 50 us), for each resampling path.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cmath>
#include <memory>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/apu/AudioUnit.h"

namespace {

// Builds an audio unit whose ring holds a sine wave and an output primed with a 6144-byte
// threshold, then times one callback per iteration with the rate and fill reset each time.
void runCallback(benchmark::State& state, float rate, int32_t fill) {
    auto unit = std::make_unique<KMRD::AudioUnit>();
    unit->bindPointers();
    unit->cpu.reset();
    for (uint32_t i = 0; i < KMRD::SoundDSP::kRingSamples; ++i) {
        unit->dsp.ring[i] = static_cast<int16_t>(10000 * std::sin(i * 0.05));
    }
    auto out = std::make_unique<AudioOutput>();
    out->unit = unit.get();
    out->threshold = 6144;
    out->prime();
    out->started = 1;
    std::vector<int16_t> stream(1024);
    KMRD::SoundDSP& dsp = unit->dsp;
    benchgoal::atMost(state, "us", 50);

    for (auto _ : state) {
        // Hold the fill and the factor so every call takes the same path.
        out->rate = rate;
        for (int32_t& h : out->history) h = fill;
        out->historySum = 6 * fill;
        // The fill is in bytes and each ring slot holds a 16-bit sample, so the write index sits
        // fill / 2 slots past the read index.
        dsp.storeRingWrite(static_cast<uint16_t>(dsp.loadRingRead() + fill / 2));
        // 2048 bytes is 1024 16-bit samples, the 512-frame stereo buffer the goal refers to.
        AudioOutput::callback(out.get(), reinterpret_cast<Uint8*>(stream.data()), 2048);
        benchmark::DoNotOptimize(stream.data());
    }
}

void BM_CallbackPlainCopy(benchmark::State& state) { runCallback(state, 1.0f, 6144); }
// A fill below the threshold pairs with a rate above 1, while the next row pairs a fill above it
// with a rate below 1.
void BM_CallbackStretch(benchmark::State& state) { runCallback(state, 1.015f, 4000); }
void BM_CallbackCompress(benchmark::State& state) { runCallback(state, 0.985f, 10000); }

}  // namespace

BENCHMARK(BM_CallbackPlainCopy);
BENCHMARK(BM_CallbackStretch);
BENCHMARK(BM_CallbackCompress);
