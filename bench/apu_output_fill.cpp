// The audio output's steady ring fill on SDL's disk driver: a producer keeps 32,000 frames/s of the
// device's own clock (read from the size of the file the driver records) one device buffer ahead, as the
// emulation does, and the fill is sampled over the second second after the output started. Goal on an
// idle machine: the median fill within 4096 bytes of the 6144-byte threshold (2048 to 10240 bytes).
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/apu/AudioUnit.h"

namespace {

// Runs once. It points SDL's disk driver at a per-process file and uses that file's growth as the
// device clock.
void SteadyFillOnDiskDriver(benchmark::State& state) {
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder ? folder : "/tmp") + "/bench_apu_fill_" + std::to_string(::getpid());
    // The driver variables must be set before AudioOutput::open so SDL picks them up when it opens
    // the device.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    auto unit = std::make_unique<KMRD::AudioUnit>();
    unit->bindPointers();
    unit->cpu.reset();
    KMRD::SoundDSP& dsp = unit->dsp;
    const auto deviceFrames = [&] {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path, error);
        // Each recorded frame is four bytes of 16-bit stereo. A missing file reads as zero frames.
        return error ? uint64_t{0} : static_cast<uint64_t>(bytes / 4);
    };
    const auto outputStarted = [] {
        // The lock keeps this read of started from racing with the audio callback.
        SDL_LockAudioDevice(AudioOutput::s_device);
        const bool started = AudioOutput::s_output.started != 0;
        SDL_UnlockAudioDevice(AudioOutput::s_device);
        return started;
    };
    constexpr uint64_t kDeviceSecond = 32000;
    std::vector<uint32_t> fills;

    for (auto _ : state) {
        AudioOutput::open(*unit);
        if (AudioOutput::s_device == 0) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        std::atomic<bool> stop{false};
        const uint64_t firstFrame = deviceFrames();
        std::thread producer([&] {
            uint64_t produced = 0;
            while (!stop.load()) {
                // The producer keeps one device buffer ahead of the frames the device has consumed
                // since this iteration began.
                const uint64_t due = deviceFrames() - firstFrame + AudioOutput::kDeviceSamples;
                (void)dsp.loadRingRead();  // as the DSP does: slot reuse ordered after the reader
                uint16_t write = dsp.loadRingWrite();
                for (; produced < due; ++produced) {
                    // A 32-frame sine period, with the same value written to both channel slots.
                    const auto v = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * produced / 32.0)));
                    dsp.ring[write] = v;
                    dsp.ring[(write + 1) & KMRD::SoundDSP::kRingMask] = v;
                    write = (write + 2) & KMRD::SoundDSP::kRingMask;
                }
                // The write index is published only after the slots before it are filled.
                dsp.storeRingWrite(write);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        std::optional<uint64_t> startedAt;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const uint64_t recorded = deviceFrames() - firstFrame;
            if (!startedAt) {
                // The recorded position when output starts anchors the sampling window, which
                // covers the second second after start.
                if (outputStarted()) startedAt = recorded;
                continue;
            }
            if (recorded >= *startedAt + 2 * kDeviceSecond) break;
            if (recorded < *startedAt + kDeviceSecond) continue;
            // Masking keeps the slot distance right when the write index has wrapped past the read
            // index. Doubling converts 16-bit slots to bytes.
            const uint32_t waiting = (dsp.loadRingWrite() - dsp.loadRingRead()) & KMRD::SoundDSP::kRingMask;
            fills.push_back(waiting * 2);
        }
        // The producer stops before the device closes, so it never writes into a closed output.
        stop = true;
        producer.join();
        AudioOutput::close();
        std::remove(path.c_str());
    }
    unsetenv("SDL_DISKAUDIOFILE");
    // No samples means the output never reported started within two minutes, or the window was
    // never reached.
    if (fills.empty()) {
        state.SkipWithError("the output never started");
        return;
    }
    std::sort(fills.begin(), fills.end());
    // With an even number of samples this takes the upper of the two middle values.
    state.counters["median_fill_bytes"] = fills[fills.size() / 2];
    state.counters["lowest_fill_bytes"] = fills.front();
    state.counters["highest_fill_bytes"] = fills.back();
    // The bounds are 2048 and 10240 bytes, 4096 either side of the threshold.
    benchgoal::atLeast(state, "median_fill_bytes", 6144 - 4096);
    benchgoal::atMost(state, "median_fill_bytes", 6144 + 4096);
}

}  // namespace

BENCHMARK(SteadyFillOnDiskDriver)->Iterations(1)->Unit(benchmark::kMillisecond);
