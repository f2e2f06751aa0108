// The SDL device side of the audio output: failed opens and their retry, sound-effect loading,
// and an end-to-end run on SDL's disk driver with a producer thread feeding the ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/apu/tests/apu_line_driver.h"

namespace KMRD {
namespace {

std::string tempPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/apu_" + std::to_string(::getpid()) + "_" + name;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 16-bit mono WAV file of `frames` frames of a constant value.
std::vector<uint8_t> makeWav(uint32_t rate, uint32_t frames, int16_t value) {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i])); };
    tag("RIFF"); u32(36 + frames * 2); tag("WAVE");
    tag("fmt "); u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    tag("data"); u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>(value));
    return b;
}

class OutputDevice : public ::testing::Test {
protected:
    void SetUp() override {
        unit = test::makeResetUnit();
        AudioOutput::s_openFailed = 0;
        AudioOutput::s_noAudio = 0;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        AudioOutput::close();
        AudioOutput::s_output.unit = nullptr;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    std::unique_ptr<AudioUnit> unit;
};

TEST_F(OutputDevice, FailedOpenIsRetriedOnceTheDriverIsValid) {
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    AudioOutput::open(*unit);
    EXPECT_EQ(AudioOutput::s_openFailed, 1);
    EXPECT_EQ(AudioOutput::s_device, 0u);
    // The emulation runs on: the DSP still fills the ring.
    unit->dsp.run(SoundDSP::s_lineStep);
    EXPECT_EQ(unit->dsp.ringWrite, 4);

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioOutput::open(*unit);
    EXPECT_EQ(AudioOutput::s_openFailed, 0);
    EXPECT_NE(AudioOutput::s_device, 0u);
    EXPECT_EQ(AudioOutput::s_output.unit, unit.get());
    EXPECT_EQ(AudioOutput::s_output.threshold, 6144);
    EXPECT_EQ(AudioOutput::s_output.historySum, 6 * 6144);
}

TEST_F(OutputDevice, NoAudioOptionOpensNothing) {
    AudioOutput::s_noAudio = 1;
    AudioOutput::open(*unit);
    EXPECT_EQ(AudioOutput::s_device, 0u);
    EXPECT_EQ(AudioOutput::s_openFailed, 0);
}

TEST_F(OutputDevice, ResetStepsRePrimeTheOutput) {
    AudioOutput::open(*unit);
    ASSERT_NE(AudioOutput::s_device, 0u);
    AudioOutput::pauseForReset();
    EXPECT_EQ(SDL_GetAudioDeviceStatus(AudioOutput::s_device), SDL_AUDIO_PAUSED);
    AudioOutput& out = AudioOutput::s_output;
    out.rate = 0.985f;
    out.started = 1;
    out.history[2] = 1;
    out.historyIndex = 4;
    out.muted = 1;
    unit->cpu.reset();
    AudioOutput::resumeAfterReset();
    EXPECT_EQ(out.rate, 1.0f);
    EXPECT_EQ(out.started, 0);
    EXPECT_EQ(out.history[2], 6144);
    EXPECT_EQ(out.historyIndex, 0);
    EXPECT_EQ(out.muted, 0);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(AudioOutput::s_device), SDL_AUDIO_PLAYING);
}

TEST_F(OutputDevice, SoundEffectsLoadPlayAndRejectBadFiles) {
    AudioOutput::open(*unit);
    ASSERT_NE(AudioOutput::s_device, 0u);
    const std::string good = tempPath("effect.wav");
    writeBytes(good, makeWav(16000, 1600, 1000));  // 0.1 s
    SoundEffect effect{};
    ASSERT_TRUE(loadSoundEffect(effect, good.c_str()));
    EXPECT_EQ(AudioOutput::s_effects.size(), 1u);
    EXPECT_NEAR(effect.length, 3200u * 4, 64u);  // 32 kHz stereo s16
    EXPECT_EQ(effect.remaining, 0u);
    EXPECT_NEAR(reinterpret_cast<const int16_t*>(effect.data)[1], 1000, 2);
    playSoundEffect(effect);
    // The device's callback plays it out; the deadline only catches a device that never calls back.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < giveUp) {
        SDL_LockAudioDevice(AudioOutput::s_device);
        const uint32_t remaining = effect.remaining;
        SDL_UnlockAudioDevice(AudioOutput::s_device);
        if (remaining == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SDL_LockAudioDevice(AudioOutput::s_device);
    EXPECT_EQ(effect.remaining, 0u);
    SDL_UnlockAudioDevice(AudioOutput::s_device);

    const std::string corrupt = tempPath("corrupt.wav");
    writeBytes(corrupt, {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 'W', 'A', 'V', 'E', 'f', 'm', 't'});
    SoundEffect bad{};
    EXPECT_FALSE(loadSoundEffect(bad, corrupt.c_str()));
    EXPECT_FALSE(loadSoundEffect(bad, tempPath("missing.wav").c_str()));
    EXPECT_EQ(AudioOutput::s_effects.size(), 1u);

    unloadSoundEffect(effect);
    EXPECT_TRUE(AudioOutput::s_effects.empty());
    EXPECT_EQ(effect.data, nullptr);
    std::remove(good.c_str());
    std::remove(corrupt.c_str());
}

// A 1 kHz sine produced at 32,000 frames per second against SDL's disk driver. The disk driver paces
// itself with plain sleeps, which on this kind of machine run 2-5 % slow, more than the rate control is
// meant to absorb (1.5 %), and far slower on a busy machine; so the producer keeps 32,000 frames/s of the
// device's own clock, read from the size of the file it records, as a real sound card's clock would be,
// and the run is counted in that clock too. The test then checks the chain (start-up, rate control,
// resampling, recording).
TEST_F(OutputDevice, EndToEndOnDiskDriver) {
    const std::string path = tempPath("disk.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    AudioOutput::open(*unit);
    ASSERT_NE(AudioOutput::s_device, 0u) << SDL_GetError();

    constexpr double kAmplitude = 12000.0;
    std::atomic<bool> stop{false};
    SoundDSP& dsp = unit->dsp;
    auto deviceFrames = [&] {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path, error);
        return error ? uint64_t{0} : static_cast<uint64_t>(bytes / 4);
    };
    const uint64_t firstFrame = deviceFrames();
    const auto begin = std::chrono::steady_clock::now();
    std::thread producer([&] {
        uint64_t produced = 0;
        while (!stop.load()) {
            // One device buffer ahead of what the device has recorded.
            const uint64_t due = deviceFrames() - firstFrame + AudioOutput::kDeviceSamples;
            (void)dsp.loadRingRead();  // as the DSP does: slot reuse ordered after the reader
            uint16_t write = dsp.loadRingWrite();
            for (; produced < due; ++produced) {
                const int16_t v =
                    static_cast<int16_t>(std::lround(kAmplitude * std::sin(2 * M_PI * 1000.0 * produced / 32000.0)));
                dsp.ring[write] = v;
                dsp.ring[(write + 1) & SoundDSP::kRingMask] = v;
                write = (write + 2) & SoundDSP::kRingMask;
            }
            dsp.storeRingWrite(write);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // The run lasts 2 s of the device's time from the moment the output starts (the ring first reached
    // its threshold); the fill is sampled over the second of them. The deadline only catches a stalled
    // device.
    constexpr uint64_t kDeviceSecond = 32000;
    const auto outputStarted = [] {
        SDL_LockAudioDevice(AudioOutput::s_device);
        const bool started = AudioOutput::s_output.started != 0;
        SDL_UnlockAudioDevice(AudioOutput::s_device);
        return started;
    };
    std::vector<uint32_t> fills;
    std::optional<uint64_t> startedAt;
    const auto giveUp = begin + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const uint64_t recorded = deviceFrames() - firstFrame;
        if (!startedAt) {
            if (outputStarted()) startedAt = recorded;
            continue;
        }
        if (recorded >= *startedAt + 2 * kDeviceSecond) break;
        if (recorded < *startedAt + kDeviceSecond) continue;
        const uint32_t waiting = (dsp.loadRingWrite() - dsp.loadRingRead()) & SoundDSP::kRingMask;
        fills.push_back(waiting * 2);
    }
    stop = true;
    producer.join();
    AudioOutput::close();
    unsetenv("SDL_DISKAUDIOFILE");

    // The median: on a busy machine a stalled audio thread leaves a few samples far off the steady fill.
    ASSERT_FALSE(fills.empty());
    std::nth_element(fills.begin(), fills.begin() + std::ptrdiff_t(fills.size() / 2), fills.end());
    const double medianFill = fills[fills.size() / 2];
    EXPECT_NEAR(medianFill, 6144.0, 4096.0);

    // The recording holds the sine (after the silent start).
    std::vector<int16_t> pcm;
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        pcm.resize(bytes.size() / 2);
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    }
    std::remove(path.c_str());
    ASSERT_GT(pcm.size(), 32000u);  // at least half a second of stereo frames
    size_t start = 0;
    while (start < pcm.size() && pcm[start] == 0) ++start;
    start += 2 * 1024;  // settle past the first buffers
    ASSERT_LT(start + 2 * 16000, pcm.size());
    // The pitch from the median period between rising zero crossings: a producer starved on a busy
    // machine leaves a short gap that stretches a few periods, not the typical one.
    int peak = 0;
    double previous = -1;
    std::vector<double> periods;
    for (size_t i = start + 2; i < start + 2 * 16000; i += 2) {
        peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
        if (pcm[i - 2] < 0 && pcm[i] >= 0) {
            const double at = (i - 2) / 2.0 + static_cast<double>(-pcm[i - 2]) / (pcm[i] - pcm[i - 2]);
            if (previous >= 0) periods.push_back(at - previous);
            previous = at;
        }
    }
    ASSERT_GT(periods.size(), 100u);
    std::nth_element(periods.begin(), periods.begin() + std::ptrdiff_t(periods.size() / 2), periods.end());
    const double frequency = 32000.0 / periods[periods.size() / 2];
    EXPECT_NEAR(frequency, 1000.0, 20.0);
    EXPECT_LE(peak, 12000);
    EXPECT_GT(peak, 11000);
}

}  // namespace
}  // namespace KMRD
