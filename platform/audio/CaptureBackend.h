#pragma once

#include "platform/audio/AudioBackend.h"

#include <vector>

namespace platform::audio {

// Output without a device: each render call mixes the next frames into memory. For tests.
class CaptureBackend final : public AudioBackend {
public:
    KitError start(AudioEngine& engine, std::uint32_t sampleRate, std::uint32_t bufferFrames) override;
    void stop() override;

    // Mixes frames more of interleaved stereo; empty when not started.
    std::vector<float> render(std::uint32_t frames);

private:
    AudioEngine* engine_ = nullptr;
};

} // namespace platform::audio
