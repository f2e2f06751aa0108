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

// A sine of about 1 kHz played through SDL's disk driver, which records what the callback hands it. The output
// starts on a deep threshold (half the ring, set before the ring holds anything) and the producer keeps
// the ring three quarters full without ever writing past what the callback has read: from the start the
// ring holds at least a quarter of a second, so neither a late producer nor a late audio thread can
// starve or overrun it. The test checks the chain (start-up, rate control, resampling, recording) and
// that the recording holds the sine without a gap. The fill the rate control settles at with the usual
// threshold and a producer on the device's clock is a benchmark figure (bench/apu_output_fill.cpp).
TEST_F(OutputDevice, EndToEndOnDiskDriver) {
    const std::string path = tempPath("disk.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    AudioOutput::open(*unit);
    ASSERT_NE(AudioOutput::s_device, 0u) << SDL_GetError();
    SDL_LockAudioDevice(AudioOutput::s_device);
    AudioOutput::s_output.threshold = SoundDSP::kRingSamples;  // bytes: half the ring's samples
    AudioOutput::s_output.prime();
    SDL_UnlockAudioDevice(AudioOutput::s_device);

    constexpr double kAmplitude = 12000.0;
    // Not a whole number of frames per period, so that skipped or repeated frames shift the phase.
    constexpr double kFrequency = 997.0;
    constexpr uint32_t kTopUpSamples = SoundDSP::kRingSamples / 4 * 3;
    std::atomic<bool> stop{false};
    SoundDSP& dsp = unit->dsp;
    auto deviceFrames = [&] {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path, error);
        return error ? uint64_t{0} : static_cast<uint64_t>(bytes / 4);
    };
    std::thread producer([&] {
        uint64_t produced = 0;
        while (!stop.load()) {
            const uint16_t read = dsp.loadRingRead();  // as the DSP does: slot reuse ordered after the reader
            uint16_t write = dsp.loadRingWrite();
            for (; ((write - read) & SoundDSP::kRingMask) < kTopUpSamples; ++produced) {
                const int16_t v =
                    static_cast<int16_t>(std::lround(kAmplitude * std::sin(2 * M_PI * kFrequency * produced / 32000.0)));
                dsp.ring[write] = v;
                dsp.ring[(write + 1) & SoundDSP::kRingMask] = v;
                write = (write + 2) & SoundDSP::kRingMask;
            }
            dsp.storeRingWrite(write);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // The run lasts 1 s of the device's time from the moment the output starts (the ring first reached
    // its threshold). The deadline only catches a device that never starts or stalls.
    constexpr uint64_t kDeviceSecond = 32000;
    const auto outputStarted = [] {
        SDL_LockAudioDevice(AudioOutput::s_device);
        const bool started = AudioOutput::s_output.started != 0;
        SDL_UnlockAudioDevice(AudioOutput::s_device);
        return started;
    };
    const uint64_t firstFrame = deviceFrames();
    std::optional<uint64_t> startedAt;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const uint64_t recorded = deviceFrames() - firstFrame;
        if (!startedAt) {
            if (outputStarted()) startedAt = recorded;
            continue;
        }
        if (recorded >= *startedAt + kDeviceSecond) break;
    }
    // The device closes while the producer still runs, so the recording's end is not a starved one.
    AudioOutput::close();
    stop = true;
    producer.join();
    unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_TRUE(startedAt.has_value()) << "the output never started";

    std::vector<int16_t> pcm;
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        pcm.resize(bytes.size() / 2);
        std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    }
    std::remove(path.c_str());
    // Silence until the output starts; from the first sound to the end, the sine without a gap.
    size_t start = 0;
    while (start < pcm.size() && std::abs(static_cast<int>(pcm[start])) < 1000) start += 2;
    ASSERT_GE(pcm.size(), start + 2 * kDeviceSecond) << "at least a second of stereo frames after the start";

    // Near a zero crossing the sine moves about 2300 per frame, so at most one frame in a row is below
    // 1000; a starved or restarted output plays whole buffers of silence.
    size_t quietRun = 0, longestQuietRun = 0, unequalChannels = 0;
    int peak = 0;
    double previous = -1;
    std::vector<double> periods;
    for (size_t i = start; i < pcm.size(); i += 2) {
        unequalChannels += pcm[i] != pcm[i + 1] ? 1 : 0;
        const int v = pcm[i];
        peak = std::max(peak, std::abs(v));
        quietRun = std::abs(v) < 1000 ? quietRun + 1 : 0;
        longestQuietRun = std::max(longestQuietRun, quietRun);
        if (i > start && pcm[i - 2] < 0 && v >= 0) {
            const double at = (i - 2) / 2.0 + static_cast<double>(-pcm[i - 2]) / (v - pcm[i - 2]);
            if (previous >= 0) periods.push_back(at - previous);
            previous = at;
        }
    }
    EXPECT_LE(longestQuietRun, 2u) << "a gap in the recording";
    EXPECT_EQ(unequalChannels, 0u) << "both channels carry the sine";
    // The pitch from the median period between rising zero crossings. A change between the plain copy
    // and resampling (the rate control's, as the fill moves) shifts the read window by 16 frames and
    // leaves one or two periods off, about once a run; a fault that skips or repeats frames in every call
    // leaves dozens.
    ASSERT_GT(periods.size(), 900u);
    std::vector<double> sorted = periods;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
    const double medianPeriod = sorted[sorted.size() / 2];
    EXPECT_NEAR(32000.0 / medianPeriod, kFrequency, 20.0);
    const auto offPeriods =
        std::count_if(periods.begin(), periods.end(), [&](double period) { return std::abs(period - medianPeriod) > 1.0; });
    EXPECT_LE(offPeriods, 8) << "skips or repeats in the recording";
    EXPECT_LE(peak, 12000);
    EXPECT_GT(peak, 11000);
}

}  // namespace
}  // namespace KMRD
