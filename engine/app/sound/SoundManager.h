#pragma once

#include "base/Result.h"
#include "engine/app/sound/SoundInstance.h"
#include "engine/app/sound/SoundPlayParams.h"
#include "platform/audio/AudioEngine.h"

#include <cstdint>
#include <map>
#include <vector>

namespace dwen {

inline constexpr zund::Result kResultNoVoice = 0x80780005;

// The engine's sound service: the audio kit's engine with the instance records of sound components,
// the voices they play, the listener of positional sounds, and the mute switch. Main thread only.
class SoundManager : public platform::audio::AudioEngine {
public:
    SoundManager() = default;
    ~SoundManager() override;

    SoundInstance* createInstance(platform::audio::AudioSource* source, const SoundPlayParams& parameters);
    // Forgets and frees the record; its voice is left alone (owners stop it first).
    void releaseInstance(SoundInstance* instance);
    zund::Result playSource(platform::audio::AudioSource* source, platform::audio::Handle& handle,
                            const SoundPlayParams& parameters);
    // A fire-and-forget play: no loop, priority 0, pan held to -1 .. 1; the handle is not tracked.
    // 0 when no voice could be had.
    platform::audio::Handle playOneShot(platform::audio::AudioSource* source, float volume, float pitch,
                                        float pan);
    void applyVoiceParameters(platform::audio::Handle handle, const SoundPlayParams& parameters);
    bool isVoicePlaying(const SoundInstance& instance);
    void stopInstance(SoundInstance& instance);
    void updateVoice(SoundInstance& instance);
    void updateAllPositional();
    void setListener(float x, float y);
    void clearListener();
    // Instances whose voice ended by itself go back to stopped and lose their handle.
    void reapFinished();
    // Frees every record; the kit's voices are left to the kit.
    void stopAll();

    void setMute(bool on);
    bool isMuted() const { return muted; }
    void setMasterVolume(float volume);
    float getMasterVolume();
    // Shuts the output down; every later kit call does nothing.
    void closeNativeDevice();

    bool muted = false;
    float savedMasterVolume = 0.0f;
    std::vector<SoundInstance*> instances;
    std::map<platform::audio::Handle, SoundInstance*> playingInstances;
    bool listenerPresent = false;
    float listenerX = 0.0f;
    float listenerY = 0.0f;
};

// The process's sound engine, null when there is none.
extern SoundManager* s_soundManager;

} // namespace dwen
