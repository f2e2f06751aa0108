#pragma once
// The test tones of the controller test's background-stress mode: 2 s of 800 Hz on the left output,
// then 2 s of 1,600 Hz on the right, alternating for as long as the tones run. One mixer channel plays
// one tone chunk at a time; when it ends, the mixer's channel-finished callback (on the audio thread)
// starts the other chunk and pushes a user event so that the main loop wakes.
#include <SDL.h>
#include <SDL_mixer.h>
#include <atomic>
#include <cstdint>
#include <memory>

namespace zund::diag {

class AudioTest {
public:
    static constexpr int kSampleRate = 48'000;
    static constexpr int kOutputChannels = 2;
    static constexpr int kToneMilliseconds = 2'000;
    static constexpr int kToneFrames = kSampleRate * kToneMilliseconds / 1000;
    static constexpr int32_t kEventCode = int32_t(0xCAFEDECA);

    AudioTest() = default;
    ~AudioTest() { stop(); }
    AudioTest(const AudioTest&) = delete;
    AudioTest& operator=(const AudioTest&) = delete;

    // Opens the mixer (SDL must be initialised), makes the tones and plays the left one. False after the
    // message; what was made is released by the destructor.
    bool start();

    // Stops the tones without the callback restarting them, then releases the chunks, the buffers and
    // closes the mixer. Once is enough; later calls do nothing.
    void stop();

    // The tone of output channel `channel` (0 left, 1 right): kToneFrames interleaved stereo frames.
    const int16_t* tone(int channel) const { return tones_[channel].get(); }
    int playing() const { return playing_.load(); }
    const SDL_Event& switchEvent() const { return event_; }

    // The mixer's channel-finished callback: the next chunk of the AudioTest that holds it.
    static void channelSwitch(int mixerChannel);

private:
    void switchChunk();

    bool mixerOpen_ = false;
    std::unique_ptr<int16_t[]> tones_[kOutputChannels];
    Mix_Chunk* chunks_[kOutputChannels] = {};
    std::atomic<int> playing_{0};
    SDL_Event event_{};

    static std::atomic<AudioTest*> switching_;
};

// Sample n of a tone: sin(2·pi·frequency·n / 48000) at 0.9 of full scale, truncated.
int16_t toneSample(int frequency, int n);

} // namespace zund::diag
