#pragma once

#include <cstdint>

namespace platform::audio {

class AudioEngine;

// One playing copy of a source: hands out interleaved frames of the source's channel count.
class AudioSourceInstance {
public:
    virtual ~AudioSourceInstance() = default;
    // Writes up to count frames; fewer only at the end of a sound that does not loop. A looping read wraps
    // to the loop start.
    virtual std::uint32_t getAudio(float* out, std::uint32_t count, bool looping) = 0;
    // Moves to a frame; false when the source cannot go there.
    virtual bool seek(std::uint64_t frame) = 0;
};

// Something the kit can play: a base sample rate, a channel count (1 or 2), a length in frames.
class AudioSource {
public:
    AudioSource() = default;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;
    // Stops every voice still playing the source.
    virtual ~AudioSource();

    // A new instance, or null when it cannot be made (a streamed file that no longer opens).
    virtual AudioSourceInstance* createInstance() = 0;

    float baseSampleRate() const { return baseSampleRate_; }
    std::uint32_t channels() const { return channels_; }
    std::uint32_t sampleCount() const { return sampleCount_; }
    // Seconds at the base rate.
    double length() const;
    // The volume a play with a negative volume gets.
    float defaultVolume() const { return defaultVolume_; }
    void setDefaultVolume(float volume) { defaultVolume_ = volume; }

protected:
    // Stops the voices of this source before its data changes.
    void stopVoices();

    float baseSampleRate_ = 44100.0f;
    std::uint32_t channels_ = 1;
    std::uint32_t sampleCount_ = 0;
    float defaultVolume_ = 1.0f;

private:
    friend class AudioEngine;
    // The engine that played it last; cleared when that engine is de-initialised.
    AudioEngine* engine_ = nullptr;
};

} // namespace platform::audio
