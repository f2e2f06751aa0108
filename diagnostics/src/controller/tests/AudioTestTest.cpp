// The test tones checked from their buffers (the dummy audio driver plays at real-time pace, so no test
// records seconds of output), and the channel switch called by hand on paused playback.
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "base/tests/ProgramRunner.h"
#include "diagnostics/src/controller/AudioTest.h"

namespace zund::diag::testing {
namespace {

constexpr int kStereo = AudioTest::kOutputChannels;

// SDL's events and the dummy audio driver for the scope.
struct AudioScope {
    AudioScope() {
        zund::testing::useHeadlessEnvironment();
        ready = SDL_Init(SDL_INIT_EVENTS) == 0;
    }
    ~AudioScope() { SDL_Quit(); }
    bool ready = false;
};

// The power of `frequency` in one output channel of a tone over its first 0.1 s (whole periods of every
// multiple of 10 Hz).
double tonePower(const int16_t* tone, int channel, int frequency) {
    constexpr int kFrames = AudioTest::kSampleRate / 10;
    double re = 0.0, im = 0.0;
    for (int n = 0; n < kFrames; ++n) {
        const double phase = 2.0 * std::numbers::pi * frequency * n / AudioTest::kSampleRate;
        re += tone[n * kStereo + channel] * std::cos(phase);
        im += tone[n * kStereo + channel] * std::sin(phase);
    }
    return re * re + im * im;
}

// The strongest of 100, 200 ... 3,000 Hz in one output channel.
int strongestFrequency(const int16_t* tone, int channel) {
    int best = 0;
    double bestPower = -1.0;
    for (int frequency = 100; frequency <= 3000; frequency += 100) {
        const double power = tonePower(tone, channel, frequency);
        if (power > bestPower) {
            bestPower = power;
            best = frequency;
        }
    }
    return best;
}

TEST(AudioTest, TonesAre800HzLeftAnd1600HzRight) {
    AudioScope scope;
    ASSERT_TRUE(scope.ready) << SDL_GetError();
    AudioTest audio;
    ASSERT_TRUE(audio.start());
    EXPECT_EQ(AudioTest::kToneFrames, 96'000);
    struct Row {
        int channel;
        int n;
        int16_t sample;  // sin(2 pi f n / 48000) x 29490.3, truncated
    };
    const Row rows[] = {
        {0, 0, 0},
        {0, 15, 29490},      // a quarter period of 800 Hz: sin = 1
        {0, 60, 0},          // one whole period: sin = -7e-16, truncated to 0
        {0, 95'999, -3082},  // 1/60 of a period before the end: -sin(6 deg) = -0.104528 -> -3082.58
        {1, 5, 25539},       // 1/6 of a period of 1,600 Hz: sin(60 deg) = 0.866025 -> 25539.35
        {1, 15, 0},          // half a period
        {1, 95'999, -6131},  // -sin(12 deg) = -0.207912 -> -6131.38
    };
    for (const Row& row : rows) {
        const int16_t* tone = audio.tone(row.channel);
        EXPECT_EQ(tone[row.n * kStereo + row.channel], row.sample) << row.channel << " " << row.n;
    }
    for (int channel = 0; channel < kStereo; ++channel) {
        const int16_t* tone = audio.tone(channel);
        int otherNonZero = 0;
        for (int n = 0; n < AudioTest::kToneFrames; ++n) otherNonZero += tone[n * kStereo + 1 - channel] != 0;
        EXPECT_EQ(otherNonZero, 0) << "channel " << channel;
        EXPECT_EQ(strongestFrequency(tone, channel), 800 * (channel + 1)) << "channel " << channel;
    }
    EXPECT_LT(tonePower(audio.tone(0), 0, 1600), 1e-6 * tonePower(audio.tone(0), 0, 800));
}

TEST(AudioTest, ChannelSwitchAlternatesTheChunksAndPushesTheEvent) {
    AudioScope scope;
    ASSERT_TRUE(scope.ready) << SDL_GetError();
    AudioTest audio;
    ASSERT_TRUE(audio.start());
    // Paused, the playing tone cannot end and switch by itself.
    Mix_Pause(-1);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_EQ(audio.playing(), 0);
    for (const int expected : {1, 0}) {
        AudioTest::channelSwitch(0);
        EXPECT_EQ(audio.playing(), expected);
        SDL_Event event;
        ASSERT_EQ(SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_LASTEVENT), 1);
        EXPECT_EQ(event.type, audio.switchEvent().type);
        EXPECT_GE(event.type, Uint32(SDL_USEREVENT));
        EXPECT_EQ(uint32_t(event.user.code), 0xCAFEDECAu);
        EXPECT_EQ(event.user.data1, &audio);
        EXPECT_EQ(event.user.data2, &audio);
    }
}

} // namespace
} // namespace zund::diag::testing
