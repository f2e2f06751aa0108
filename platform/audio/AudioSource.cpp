/*
 * Severs a source's ties to the engine that last played it by stopping its voices and removing it
 * from that engine's list.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioEngine.h"

namespace platform::audio {

AudioSource::~AudioSource() {
    stopVoices();
    if (engine_ != nullptr) {
        engine_->forgetSource(*this);
    }
}

double AudioSource::length() const {
    return baseSampleRate_ > 0.0f ? static_cast<double>(sampleCount_) / baseSampleRate_ : 0.0;
}

void AudioSource::stopVoices() {
    if (engine_ != nullptr) {
        engine_->stopAudioSource(*this);
    }
}

} // namespace platform::audio
