/*
 * Manages the sound instance behind a sound component: onStart creates it, stop and the destructor
 * stop its voice and give it back, and setSound swaps the sound and rebuilds it. Every path that
 * touches the instance first checks both instance_ and the global s_soundManager, so each method
 * does nothing to the voice when either is null. Pan, volume and the other play parameters live in
 * the component and reach the voice only through applyVoiceParameters. The positional flag and the
 * distances are kept on the component, so an instance created later picks them up.
 */
#include "engine/scene/SoundComponent.h"

#include "engine/app/sound/SoundInstance.h"
#include "engine/app/sound/SoundManager.h"
#include "engine/resources/SoundResource.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/PoolSizes.h"
#include "engine/scene/WorldNode.h"

#include <algorithm>

namespace dwen {

// The voice is stopped before the instance goes back to the manager, because releaseInstance
// clears instance_; without stop-when-disabled the voice is left playing.
SoundComponent::~SoundComponent() {
    if (stopWhenDisabled && instance_ != nullptr && s_soundManager != nullptr) {
        instance_->stop();
    }
    releaseInstance();
    Resource::release(sound_);
}

zund::Result SoundComponent::onStart() {
    // createInstance does nothing when an instance already exists, so a second start keeps the
    // first one; setPositional then pushes the stored flag, position and distances into the new
    // instance.
    createInstance();
    if (instance_ != nullptr) {
        setPositional(positional_);
    }
    if (autoPlay) {
        playIfActive();
    }
    return 0;
}

zund::Result SoundComponent::stop() {
    // Stopping the voice depends on stopWhenDisabled, but the instance is released either way
    // before the base stop runs.
    if (stopWhenDisabled && instance_ != nullptr && s_soundManager != nullptr) {
        instance_->stop();
    }
    releaseInstance();
    return Component::stop();
}

void SoundComponent::onActiveChanged(bool active) {
    if (active) {
        if (autoPlay) {
            playIfActive();
        }
    } else if (stopWhenDisabled && instance_ != nullptr && s_soundManager != nullptr) {
        instance_->stop();
    }
}

// Unlike stop, this stops the current voice whatever stopWhenDisabled says.
void SoundComponent::setSound(SoundResource* sound) {
    if (instance_ != nullptr && s_soundManager != nullptr) {
        instance_->stop();
    }
    releaseInstance();
    // The equality check keeps a re-set of the same sound from releasing the only reference before
    // adding one; a null sound drops the old reference and leaves no instance.
    if (sound != sound_) {
        Resource::addRef(sound);
        Resource::release(sound_);
        sound_ = sound;
    }
    // Only a component in the world gets the new instance, and it is not played here, even with
    // auto-play.
    if (sound_ != nullptr && isInWorld()) {
        createInstance();
        // A positional component's new instance follows the listener like the one it replaces.
        if (instance_ != nullptr && positional_) {
            setPositional(true);
        }
    }
}

void SoundComponent::applyVoiceParameters() {
    if (instance_ == nullptr || s_soundManager == nullptr) {
        return;
    }
    instance_->parameters = parameters_;
    instance_->applyParameters();
}

zund::Result SoundComponent::playIfActive() {
    if (instance_ == nullptr || s_soundManager == nullptr || !isActive()) {
        // Nothing to play, no manager or an inactive component all count as success.
        return 0;
    }
    return instance_->play();
}

void SoundComponent::setPositional(bool positional) {
    // The flag is stored even without an instance, so onStart and setSound can apply it later.
    positional_ = positional;
    if (instance_ == nullptr || s_soundManager == nullptr) {
        return;
    }
    if (positional) {
        // A component without a node is placed at the origin (0, 0).
        float x = 0.0f;
        float y = 0.0f;
        if (node() != nullptr) {
            node()->getWorldPosition(&x, &y);
        }
        instance_->x = x;
        instance_->y = y;
        instance_->minimumDistance = minDistance_;
        instance_->maximumDistance = maxDistance_;
        instance_->positional = true;
        s_soundManager->updateVoice(*instance_);
        return;
    }
    instance_->positional = false;
    // Turning positional off restores the unattenuated volume; it reaches the voice only while it
    // is playing.
    instance_->effectiveParameters.volume = instance_->parameters.volume;
    if (s_soundManager->isVoicePlaying(*instance_)) {
        s_soundManager->setVolume(instance_->voiceHandle, instance_->parameters.volume);
    }
}

void SoundComponent::setMinDistance(float distance) {
    minDistance_ = distance;
    if (instance_ != nullptr && s_soundManager != nullptr) {
        instance_->setDistances(minDistance_, maxDistance_);
    }
}

void SoundComponent::setMaxDistance(float distance) {
    maxDistance_ = distance;
    if (instance_ != nullptr && s_soundManager != nullptr) {
        instance_->setDistances(minDistance_, maxDistance_);
    }
}

void SoundComponent::setPan(float pan) {
    // For example, 1.5 becomes 1.0 and -3 becomes -1.0.
    parameters_.pan = std::clamp(pan, -1.0f, 1.0f);
}

void SoundComponent::createInstance() {
    // No instance is made while the sound has no source.
    if (instance_ != nullptr || s_soundManager == nullptr || sound_ == nullptr || sound_->source() == nullptr) {
        return;
    }
    instance_ = s_soundManager->createInstance(sound_->source(), parameters_);
    if (instance_ != nullptr) {
        instance_->minimumDistance = minDistance_;
        instance_->maximumDistance = maxDistance_;
    }
}

void SoundComponent::releaseInstance() {
    // Without a manager its records are gone with it.
    if (instance_ != nullptr && s_soundManager != nullptr) {
        s_soundManager->releaseInstance(instance_);
    }
    // instance_ is cleared even without a manager, so later calls never reach a stale record.
    instance_ = nullptr;
}

zund::Result registerSoundComponentFactory() {
    if (g_componentFactoryRegistry == nullptr) {
        return zund::kResultOutOfMemory;
    }
    const PoolSize* size = findPoolSize(FactoryGroup::Component, COMPONENT_TYPE_SOUND);
    // Falls back to 128 when the pool-size table has no entry for the kind.
    auto* factory = newFactory<ComponentFactory<SoundComponent>>(COMPONENT_TYPE_SOUND, zund::GlobalOrDefaultAllocator(),
                                                                 size != nullptr ? size->capacity : 128u);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_componentFactoryRegistry->registerFactory(factory);
}

} // namespace dwen
