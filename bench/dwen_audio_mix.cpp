// Mixing 32 playing voices into one 2,048-frame stereo buffer at 48 kHz (goal: at most 1 ms, under 2.5 %
// of the 42.7 ms the buffer lasts). Half the voices are stereo 44.1 kHz, half mono 22.05 kHz, with varied
// pitch and pan, all looping, so every voice resamples.
#include "platform/audio/AudioEngine.h"
#include "platform/audio/CaptureBackend.h"
#include "platform/audio/DecodedSound.h"
#include "platform/audio/tests/WavWriter.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cmath>
#include <memory>

using namespace platform::audio;
using namespace platform::audio::testing;

namespace {

std::vector<std::uint8_t> ToneWav(std::uint32_t rate, std::uint16_t channels) {
    WavSpec spec;
    spec.sampleRate = rate;
    spec.channels = channels;
    std::vector<std::int16_t> samples;
    for (std::uint32_t frame = 0; frame < rate; ++frame) {
        for (std::uint16_t channel = 0; channel < channels; ++channel) {
            samples.push_back(static_cast<std::int16_t>(8000.0 * std::sin(frame * 0.05 * (channel + 1))));
        }
    }
    spec.data = Samples16(samples);
    return BuildWav(spec);
}

void MixThirtyTwoVoices(benchmark::State& state) {
    AudioEngine engine;
    auto backend = std::make_unique<CaptureBackend>();
    CaptureBackend* capture = backend.get();
    engine.init(std::move(backend), 48000, 2048);
    DecodedSound stereo;
    DecodedSound mono;
    const std::vector<std::uint8_t> stereoBytes = ToneWav(44100, 2);
    const std::vector<std::uint8_t> monoBytes = ToneWav(22050, 1);
    stereo.loadMemory(stereoBytes.data(), stereoBytes.size());
    mono.loadMemory(monoBytes.data(), monoBytes.size());
    for (int voice = 0; voice < 32; ++voice) {
        const Handle handle = engine.play(voice % 2 == 0 ? stereo : mono, 0.03f, -1.0f + voice / 16.0f);
        engine.setLooping(handle, true);
        engine.setRelativePlaySpeed(handle, 0.75f + voice / 64.0f);
    }
    for (auto _ : state) {
        std::vector<float> mixed = capture->render(2048);
        benchmark::DoNotOptimize(mixed.data());
    }
    state.counters["voices"] = engine.getActiveVoiceCount();
    benchgoal::atMost(state, "ms", 1);

}

} // namespace

BENCHMARK(MixThirtyTwoVoices)->Unit(benchmark::kMicrosecond);
