/*
 * Keeps the engine from start until stop; each render call has that engine mix the requested
 * frames into a new interleaved stereo buffer, ignoring start's rate and buffer size.
 */
#include "platform/audio/CaptureBackend.h"

#include "platform/audio/AudioEngine.h"

namespace platform::audio {

KitError CaptureBackend::start(AudioEngine& engine, std::uint32_t, std::uint32_t) {
    engine_ = &engine;
    return kKitOk;
}

void CaptureBackend::stop() {
    engine_ = nullptr;
}

std::vector<float> CaptureBackend::render(std::uint32_t frames) {
    std::vector<float> out;
    if (engine_ != nullptr) {
        out.resize(static_cast<std::size_t>(frames) * 2);
        engine_->mix(out.data(), frames);
    }
    return out;
}

} // namespace platform::audio
