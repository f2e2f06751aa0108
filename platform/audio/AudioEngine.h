#pragma once

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/KitError.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::audio {

// A voice handle: the voice's index in the low bits and the voice's generation above them, so a handle
// stops being known as soon as its voice ends or is reused. 0 is no voice; values from kVoiceGroupBase up
// are reserved for voice groups and never name a voice.
using Handle = std::uint32_t;
inline constexpr std::uint32_t kVoiceCount = 1024;
inline constexpr Handle kVoiceGroupBase = 0xfffff000u;

// The kit's engine object: voices, their mixing, the global volume and the output back end. Every voice
// operation takes the audio mutex, which the mixer holds for each buffer. After deinit (or before init)
// every call does nothing: plays give 0, queries read 0, and the mutex is not touched.
class AudioEngine {
public:
    AudioEngine();
    virtual ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    KitError init(std::unique_ptr<AudioBackend> backend, std::uint32_t sampleRate, std::uint32_t bufferFrames);
    // Stops the back end, ends every voice and frees the voice bookkeeping.
    void deinit();
    bool isInitialised() const { return initialised_; }
    std::uint32_t sampleRate() const { return initialised_ ? sampleRate_ : 0; }
    std::uint32_t bufferFrames() const { return initialised_ ? bufferFrames_ : 0; }

    // Starts a voice: a free one, else the oldest unprotected voice is stopped and reused; 0 when neither.
    // A negative volume means the source's default volume.
    Handle play(AudioSource& source, float volume = -1.0f, float pan = 0.0f, bool paused = false);

    bool isValidVoiceHandle(Handle handle);
    void stop(Handle handle);
    void stopAudioSource(AudioSource& source);
    void stopAllVoices();
    void setVolume(Handle handle, float volume);
    float getVolume(Handle handle);
    void setPan(Handle handle, float pan);
    float getPan(Handle handle);
    // Cancels a running speed fade.
    void setRelativePlaySpeed(Handle handle, float speed);
    float getRelativePlaySpeed(Handle handle);
    void fadeRelativePlaySpeed(Handle handle, float to, double seconds);
    void setLooping(Handle handle, bool looping);
    bool getLooping(Handle handle);
    void setPause(Handle handle, bool paused);
    bool getPause(Handle handle);
    void setProtectVoice(Handle handle, bool protect);
    // The base rate the voice reads its source at.
    void setSamplerate(Handle handle, float rate);
    float getSamplerate(Handle handle);
    // Moves the play position; false for an unknown handle or a source that cannot seek.
    bool seek(Handle handle, double seconds);
    // Frames of the source played so far, and the same in seconds at the voice's rate.
    std::uint64_t getStreamPositionFrames(Handle handle);
    double getStreamPosition(Handle handle);
    std::uint32_t getActiveVoiceCount();

    // Cancels a running global fade.
    void setGlobalVolume(float volume);
    float getGlobalVolume();
    void fadeGlobalVolume(float to, double seconds);

    // Mixes frames of interleaved stereo into out (the back ends call this).
    void mix(float* out, std::uint32_t frames);

private:
    friend class AudioSource;
    struct Voice;
    struct Fade {
        bool active = false;
        float from = 0.0f;
        float to = 0.0f;
        double elapsed = 0.0;
        double length = 0.0;
        // Advances by seconds and returns the current value.
        float advance(double seconds);
    };

    Voice* voiceOf(Handle handle);
    void endVoice(Voice& voice);
    void forgetSource(AudioSource& source);
    void mixVoice(Voice& voice, float* out, std::uint32_t frames, double step);
    bool nextFrame(Voice& voice, float (&frame)[2]);

    std::mutex audioMutex_;
    bool initialised_ = false;
    std::uint32_t sampleRate_ = 0;
    std::uint32_t bufferFrames_ = 0;
    std::unique_ptr<AudioBackend> backend_;
    std::unique_ptr<Voice[]> voices_;
    std::vector<AudioSource*> sources_;
    std::uint64_t playCounter_ = 0;
    float globalVolume_ = 1.0f;
    Fade globalFade_;
};

} // namespace platform::audio
