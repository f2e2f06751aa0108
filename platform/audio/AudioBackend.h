#pragma once

#include "platform/audio/KitError.h"

#include <cstdint>

namespace platform::audio {

class AudioEngine;

// Where the mixed audio goes. A back end asks the engine for buffers of interleaved stereo floats.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual KitError start(AudioEngine& engine, std::uint32_t sampleRate, std::uint32_t bufferFrames) = 0;
    // Ends the output; no mix call runs after it returns.
    virtual void stop() = 0;
};

} // namespace platform::audio
