#pragma once

#include "base/Result.h"
#include "engine/app/sound/SoundPlayParams.h"
#include "platform/audio/AudioEngine.h"

#include <cstdint>

namespace dwen {

class SoundManager;

enum SoundState : std::uint32_t {
    kSoundPlaying = 0,
    kSoundPaused = 1,
    kSoundStopped = 2,
};

// The record of one sound component's sound: its source, state, parameters, position and voice.
class SoundInstance {
public:
    platform::audio::AudioSource* source = nullptr;
    std::uint32_t state = kSoundStopped;
    SoundPlayParams parameters;
    SoundPlayParams effectiveParameters;
    bool positional = false;
    float x = 0.0f;
    float y = 0.0f;
    float minimumDistance = 0.0f;
    float maximumDistance = 0.0f;
    float attenuation = 0.0f;
    platform::audio::Handle voiceHandle = 0;
    // The manager that created it; every voice call goes through it.
    SoundManager* manager = nullptr;

    void applyParameters();
    // Resumes a paused voice, or starts the source anew; 0x80780005 when no voice could be had.
    zund::Result play();
    void stop();
    // Only a playing instance is paused.
    void pause();
    void setPosition(float newX, float newY);
    void setDistances(float minimum, float maximum);
};

} // namespace dwen
