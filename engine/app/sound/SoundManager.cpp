/*
 * Creates, tracks and frees SoundInstance objects and performs their voice calls. `instances` owns
 * every instance made with the global or default allocator, and `playingInstances` maps each
 * started voice handle back to its instance. Positional instances get a volume factor from their
 * distance to the listener, which is recomputed for all of them whenever the listener moves or is
 * cleared. reapFinished marks instances whose voice has ended as stopped. Muting sets the global
 * volume to zero and keeps the previous master volume aside to restore later.
 */
#include "engine/app/sound/SoundManager.h"

#include "base/Allocator.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace dwen {

SoundManager* s_soundManager = nullptr;

SoundManager::~SoundManager() {
    stopAll();
}

SoundInstance* SoundManager::createInstance(platform::audio::AudioSource* source,
                                            const SoundPlayParams& parameters) {
    zund::Allocator* allocator = zund::GlobalOrDefaultAllocator();
    // The block is built with placement new, so it must be released with DestroyAndFree and the
    // same allocator, as releaseInstance and stopAll do.
    void* block = zund::Allocator::Allocate(allocator, sizeof(SoundInstance), alignof(SoundInstance), 0);
    if (block == nullptr) {
        return nullptr;
    }
    auto* instance = new (block) SoundInstance();
    instance->source = source;
    instance->parameters = parameters;
    instance->effectiveParameters = parameters;
    instance->manager = this;
    instances.push_back(instance);
    return instance;
}

void SoundManager::releaseInstance(SoundInstance* instance) {
    if (instance == nullptr) {
        return;
    }
    // The handle entry is erased before the free, so the map never keeps a pointer to the freed
    // instance.
    playingInstances.erase(instance->voiceHandle);
    const auto found = std::find(instances.begin(), instances.end(), instance);
    if (found != instances.end()) {
        instances.erase(found);
    }
    zund::DestroyAndFree(instance, zund::GlobalOrDefaultAllocator());
}

zund::Result SoundManager::playSource(platform::audio::AudioSource* source, platform::audio::Handle& handle,
                                      const SoundPlayParams& parameters) {
    if (source == nullptr) {
        return kResultNoVoice;
    }
    const platform::audio::Handle started = play(*source, parameters.volume, parameters.pan, false);
    // A play that returns handle 0 and a null source both give kResultNoVoice, leaving the
    // caller's handle unchanged.
    if (started == 0) {
        return kResultNoVoice;
    }
    applyVoiceParameters(started, parameters);
    handle = started;
    return zund::kResultSuccess;
}

platform::audio::Handle SoundManager::playOneShot(platform::audio::AudioSource* source, float volume,
                                                  float pitch, float pan) {
    SoundPlayParams parameters;
    parameters.volume = volume;
    parameters.pitch = pitch;
    parameters.priority = 0;
    // Pan is clamped to [-1, 1]; for example, 1.5 becomes 1.0.
    parameters.pan = std::clamp(pan, -1.0f, 1.0f);
    platform::audio::Handle handle = 0;
    return zund::IsFailure(playSource(source, handle, parameters)) ? 0 : handle;
}

void SoundManager::applyVoiceParameters(platform::audio::Handle handle, const SoundPlayParams& parameters) {
    setVolume(handle, parameters.volume);
    setPan(handle, parameters.pan);
    setRelativePlaySpeed(handle, parameters.pitch);
    setLooping(handle, parameters.loop != 0);
}

bool SoundManager::isVoicePlaying(const SoundInstance& instance) {
    return isValidVoiceHandle(instance.voiceHandle);
}

void SoundManager::stopInstance(SoundInstance& instance) {
    if (isVoicePlaying(instance)) {
        stop(instance.voiceHandle);
    }
    playingInstances.erase(instance.voiceHandle);
    instance.voiceHandle = 0;
}

void SoundManager::updateVoice(SoundInstance& instance) {
    float factor = 0.0f;
    // With no listener, the factor stays 0, so positional sounds are silent.
    if (listenerPresent) {
        const float distance = std::hypot(listenerX - instance.x, listenerY - instance.y);
        // A maximum not above the minimum gives full volume below the maximum and silence from it on.
        if (distance >= instance.maximumDistance) {
            factor = 0.0f;
        } else if (distance <= instance.minimumDistance) {
            factor = 1.0f;
        } else {
            // Linear between the two distances: with minimum 10, maximum 30 and distance 20, the
            // factor is (20-30)/(10-30) = 0.5.
            factor = (distance - instance.maximumDistance) / (instance.minimumDistance - instance.maximumDistance);
        }
    }
    instance.attenuation = factor;
    // Scales the requested volume, not the previous effective one, so repeated updates do not
    // compound.
    instance.effectiveParameters.volume = factor * instance.parameters.volume;
    if (isVoicePlaying(instance)) {
        setVolume(instance.voiceHandle, instance.effectiveParameters.volume);
    }
}

void SoundManager::updateAllPositional() {
    for (SoundInstance* instance : instances) {
        if (instance->positional) {
            updateVoice(*instance);
        }
    }
}

void SoundManager::setListener(float x, float y) {
    // The first call always applies, because listenerPresent starts false.
    if (listenerPresent && x == listenerX && y == listenerY) {
        return;
    }
    listenerX = x;
    listenerY = y;
    listenerPresent = true;
    updateAllPositional();
}

void SoundManager::clearListener() {
    if (!listenerPresent) {
        return;
    }
    listenerPresent = false;
    listenerX = 0.0f;
    listenerY = 0.0f;
    updateAllPositional();
}

void SoundManager::reapFinished() {
    for (auto entry = playingInstances.begin(); entry != playingInstances.end();) {
        SoundInstance* instance = entry->second;
        // Only instances not already stopped whose handle is no longer valid are reaped; erase
        // returns the next entry, so the loop stays valid while erasing.
        if (instance->state != kSoundStopped && !isValidVoiceHandle(entry->first)) {
            instance->voiceHandle = 0;
            instance->state = kSoundStopped;
            entry = playingInstances.erase(entry);
        } else {
            ++entry;
        }
    }
}

void SoundManager::stopAll() {
    // The map is cleared first so no entry points at an instance freed below.
    playingInstances.clear();
    for (SoundInstance* instance : instances) {
        zund::DestroyAndFree(instance, zund::GlobalOrDefaultAllocator());
    }
    instances.clear();
}

void SoundManager::setMute(bool on) {
    if (on == muted) {
        return;
    }
    if (on) {
        // While muted, savedMasterVolume is the volume to restore; setMasterVolume only updates
        // it, and getMasterVolume reports it.
        savedMasterVolume = getGlobalVolume();
        setGlobalVolume(0.0f);
    } else {
        setGlobalVolume(savedMasterVolume);
    }
    muted = on;
}

void SoundManager::setMasterVolume(float volume) {
    if (muted) {
        savedMasterVolume = volume;
    } else {
        setGlobalVolume(volume);
    }
}

float SoundManager::getMasterVolume() {
    return muted ? savedMasterVolume : getGlobalVolume();
}

void SoundManager::closeNativeDevice() {
    deinit();
}

} // namespace dwen
