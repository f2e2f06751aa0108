/*
 * Drives one sound's voice through its SoundManager. play resumes a still-valid voice, or stops
 * the instance and starts its source anew, then records the new handle in the manager's
 * playingInstances. Changes of position or distance on a positional instance make the manager
 * recompute its attenuation.
 */
#include "engine/app/sound/SoundInstance.h"

#include "engine/app/sound/SoundManager.h"

namespace dwen {

void SoundInstance::applyParameters() {
    // Starts again from the unscaled parameters, so repeated calls do not multiply the attenuation
    // twice.
    effectiveParameters = parameters;
    if (positional) {
        effectiveParameters.volume *= attenuation;
    }
    if (manager->isVoicePlaying(*this)) {
        manager->applyVoiceParameters(voiceHandle, effectiveParameters);
    }
}

zund::Result SoundInstance::play() {
    state = kSoundPlaying;
    if (manager->isVoicePlaying(*this)) {
        manager->setPause(voiceHandle, false);
        return zund::kResultSuccess;
    }
    // Clears a stale handle from playingInstances before a new voice replaces it.
    manager->stopInstance(*this);
    platform::audio::Handle handle = 0;
    const zund::Result result = manager->playSource(source, handle, effectiveParameters);
    if (zund::IsFailure(result)) {
        return result;
    }
    voiceHandle = handle;
    // Runs after the handle is stored, so the attenuated volume reaches the new voice.
    applyParameters();
    manager->playingInstances[handle] = this;
    return zund::kResultSuccess;
}

void SoundInstance::stop() {
    state = kSoundStopped;
    manager->stopInstance(*this);
}

void SoundInstance::pause() {
    if (state != kSoundPlaying) {
        return;
    }
    state = kSoundPaused;
    if (manager->isVoicePlaying(*this)) {
        manager->setPause(voiceHandle, true);
    }
}

void SoundInstance::setPosition(float newX, float newY) {
    if (newX == x && newY == y) {
        return;
    }
    x = newX;
    y = newY;
    if (positional) {
        manager->updateVoice(*this);
    }
}

void SoundInstance::setDistances(float minimum, float maximum) {
    minimumDistance = minimum;
    maximumDistance = maximum;
    if (positional) {
        manager->updateVoice(*this);
    }
}

} // namespace dwen
