#pragma once

#include "base/Result.h"
#include "engine/app/sound/SoundPlayParams.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/Component.h"

namespace dwen {

class SoundInstance;
class SoundResource;

// A sound source on a node. Its sound instance (the sound manager's record of its voice) exists only
// between start and stop, and only while a loaded sound is set and the process has a sound manager.
class SoundComponent final : public Component {
    DWEN_CLASS_ALLOCATOR(SoundComponent)

public:
    explicit SoundComponent(COMPONENT_TYPE kind = COMPONENT_TYPE_SOUND) : Component(kind) {}
    // Releases the instance (the voice plays on only without stop-when-disabled) and the sound.
    ~SoundComponent() override;

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::SOUND; }
    // The instance, its positional state, and auto-play.
    zund::Result onStart() override;
    // Stops the voice with stop-when-disabled, releases the instance, then the base stop.
    zund::Result stop() override;
    // Becoming active with auto-play plays; becoming inactive with stop-when-disabled stops.
    void onActiveChanged(bool active) override;

    // Replaces the sound (counted); a started component gets a new, stopped instance.
    void setSound(SoundResource* sound);
    // Copies the parameters into the instance and its voice.
    void applyVoiceParameters();
    // Plays the instance when it exists and the component is active; else 0.
    zund::Result playIfActive();
    void setPositional(bool positional);
    void setMinDistance(float distance);
    void setMaxDistance(float distance);
    // Pan held to -1 .. 1; none of these reach the voice before applyVoiceParameters.
    void setPan(float pan);

    SoundPlayParams& parameters() { return parameters_; }
    const SoundPlayParams& parameters() const { return parameters_; }
    SoundResource* sound() const { return sound_; }
    SoundInstance* instance() const { return instance_; }
    bool positional() const { return positional_; }
    float minDistance() const { return minDistance_; }
    float maxDistance() const { return maxDistance_; }

    bool autoPlay = false;
    bool stopWhenDisabled = true;

private:
    void createInstance();
    void releaseInstance();

    SoundResource* sound_ = nullptr;
    SoundPlayParams parameters_;
    bool positional_ = false;
    float minDistance_ = 0.0f;
    float maxDistance_ = 100.0f;
    SoundInstance* instance_ = nullptr;
};

// Registers the sound factory (kind 11, 128 per chunk).
zund::Result registerSoundComponentFactory();

} // namespace dwen
