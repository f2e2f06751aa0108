#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/audio/KitError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::audio {

// A sound decoded whole into memory: RIFF WAVE (PCM, 8 or 16 bits) or Ogg Vorbis.
class DecodedSound final : public AudioSource {
public:
    ~DecodedSound() override;

    KitError loadFile(const char* path);
    // Decodes the bytes; they are neither copied nor kept.
    KitError loadMemory(const std::uint8_t* data, std::size_t size);

    AudioSourceInstance* createInstance() override;

    // Interleaved frames of channels() floats.
    const std::vector<float>& samples() const { return samples_; }

private:
    KitError decodeOgg(const std::uint8_t* data, std::size_t size);
    KitError decodeWav(const std::uint8_t* data, std::size_t size);

    std::vector<float> samples_;
};

} // namespace platform::audio
