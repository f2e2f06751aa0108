/*
 * Plays a tone on each output channel in turn. `start` builds one interleaved buffer per output
 * channel, with a sine at 800 Hz × (channel + 1) on that channel and silence on the rest, and
 * wraps each buffer as a mixer chunk. It then plays chunk 0 on the mixer's only channel. When a
 * chunk ends, SDL_mixer calls the static `channelSwitch`, which reaches the object through
 * `switching_`, plays the next chunk and pushes a user event. `stop` undoes `start` and also
 * handles a `start` that stopped partway.
 */
#include "diagnostics/src/controller/AudioTest.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>

namespace zund::diag {
namespace {

constexpr int kBaseFrequency = 800;
// This is about 0.9 of 32767, so the scaled sine always fits in an int16_t.
constexpr double kAmplitude = 29490.3;
constexpr int kMixerChunkBytes = 4096;

} // namespace

// The finish callback receives only a mixer channel number, so the object has to be reached
// through this static pointer.
std::atomic<AudioTest*> AudioTest::switching_{nullptr};

int16_t toneSample(int frequency, int n) {
    // With n = kSampleRate / (4 × frequency), the phase is π/2, a quarter period, so the sample is
    // 29490.
    const double phase = 2.0 * std::numbers::pi * double(frequency) * double(n) / double(AudioTest::kSampleRate);
    return int16_t(std::sin(phase) * kAmplitude);
}

bool AudioTest::start() {
    if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, kOutputChannels, kMixerChunkBytes) != 0) {
        std::fputs("error: could not initialize mixer\n", stderr);
        return false;
    }
    // This is set at once so that `stop` closes the mixer even when a later step returns false.
    mixerOpen_ = true;
    for (int c = 0; c < kOutputChannels; ++c) {
        // The buffer holds one sample per output channel per frame: kToneFrames × kOutputChannels
        // samples.
        int16_t* frames = new (std::nothrow) int16_t[std::size_t(kToneFrames) * kOutputChannels];
        if (frames == nullptr) {
            std::fprintf(stderr, "error: failed allocating tone memory for channel %d\n", c);
            return false;
        }
        // `tones_` owns the samples because Mix_QuickLoad_RAW does not copy them; the buffer must
        // outlive its chunk.
        tones_[c].reset(frames);
        const int frequency = kBaseFrequency * (c + 1);
        for (int n = 0; n < kToneFrames; ++n) {
            for (int out = 0; out < kOutputChannels; ++out)
                frames[n * kOutputChannels + out] = out == c ? toneSample(frequency, n) : 0;
        }
        chunks_[c] = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(frames),
                                       Uint32(std::size_t(kToneFrames) * kOutputChannels * sizeof(int16_t)));
        if (chunks_[c] == nullptr) {
            std::fprintf(stderr, "error: failed creating audio chunk for channel %d\n", c);
            return false;
        }
    }
    const Uint32 type = SDL_RegisterEvents(1);
    // SDL_RegisterEvents returns (Uint32)-1 when no event numbers are left.
    if (type == Uint32(-1)) {
        std::fputs("error: failed creating redraw event\n", stderr);
        return false;
    }
    event_.type = type;
    event_.user.code = kEventCode;
    event_.user.data1 = this;
    event_.user.data2 = this;
    // The most recently started object takes the callback.
    if (switching_.exchange(this) != nullptr)
        std::fputs("info: overriding audiotest singleton for channel switch cb\n", stderr);
    // With one mixer channel, Mix_PlayChannel(-1, ...) always picks channel 0, whose volume is set
    // here.
    Mix_AllocateChannels(1);
    Mix_ChannelFinished(channelSwitch);
    Mix_Volume(0, MIX_MAX_VOLUME);
    Mix_PlayChannel(-1, chunks_[0], 0);
    return true;
}

void AudioTest::channelSwitch(int /*mixerChannel*/) {
    AudioTest* audio = switching_.load();
    if (audio != nullptr) audio->switchChunk();
}

void AudioTest::switchChunk() {
    // With two output channels, the chunks alternate 0, 1, 0, 1 and so on.
    const int next = (playing_.load() + 1) % kOutputChannels;
    playing_.store(next);
    Mix_PlayChannel(-1, chunks_[next], 0);
    SDL_PushEvent(&event_);
}

// The callback goes before the halt: halting calls it, and it would start the next chunk.
void AudioTest::stop() {
    if (mixerOpen_) {
        Mix_ChannelFinished(nullptr);
        Mix_HaltChannel(-1);
    }
    AudioTest* self = this;
    // This clears the pointer only if it still points at this object, so another started AudioTest
    // keeps the callback.
    switching_.compare_exchange_strong(self, nullptr);
    for (Mix_Chunk*& chunk : chunks_) {
        if (chunk != nullptr) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    for (auto& frames : tones_) frames.reset();
    if (mixerOpen_) Mix_CloseAudio();
    mixerOpen_ = false;
}

} // namespace zund::diag
