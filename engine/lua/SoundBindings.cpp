// Lua classes SoundComponent and SoundListenerComponent, and the sound engine's volume functions.
#include "engine/lua/SoundBindings.h"

#include "engine/app/sound/SoundInstance.h"
#include "engine/app/sound/SoundManager.h"
#include "engine/lua/ComponentCreate.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/resources/SoundResource.h"
#include "engine/scene/SoundComponent.h"

#include <algorithm>

namespace dwen::lua {

namespace {

// Checks the total argument count, self included, and takes argument 1 as a SOUND object.
SoundComponent* selfSound(lua_State* state, int count) {
    checkArgumentCount(state, count);
    return static_cast<SoundComponent*>(requireObject(state, checkObjectOfType(state, BASE_OBJECT_TYPE::SOUND, 1)));
}

float soundNumber(lua_State* state, int index) {
    return static_cast<float>(luaL_checknumber(state, index));
}

// The component's instance while the manager that made it is there.
SoundInstance* instanceOf(const SoundComponent* component) {
    // Without a sound manager no component is treated as having an instance, so the functions
    // below do nothing or report false or zero.
    return s_soundManager != nullptr ? component->instance() : nullptr;
}

int createSound(lua_State* state) {
    return pushObject(state, createComponentForScript(state, COMPONENT_TYPE_SOUND, 1));
}

int play(lua_State* state) {
    // Pushes the number returned by playIfActive.
    lua_pushnumber(state, static_cast<double>(selfSound(state, 1)->playIfActive()));
    return 1;
}

int pause(lua_State* state) {
    if (SoundInstance* instance = instanceOf(selfSound(state, 1))) {
        instance->pause();
    }
    return 0;
}

int stop(lua_State* state) {
    if (SoundInstance* instance = instanceOf(selfSound(state, 1))) {
        instance->stop();
    }
    return 0;
}

int isPlaying(lua_State* state) {
    const SoundInstance* instance = instanceOf(selfSound(state, 1));
    // Both the instance's own state and the manager's voice must say playing. An instance marked
    // playing whose voice has ended counts as not playing.
    lua_pushboolean(state, instance != nullptr && instance->state == kSoundPlaying &&
                               s_soundManager->isVoicePlaying(*instance));
    return 1;
}

int isPaused(lua_State* state) {
    const SoundInstance* instance = instanceOf(selfSound(state, 1));
    lua_pushboolean(state, instance != nullptr && instance->state == kSoundPaused);
    return 1;
}

// Play offset in frames of the component's engine voice; false without a valid voice.
bool voiceOffset(const SoundInstance* instance, double* frames, float* rate) {
    // Callers pass instanceOf's result, which is null when there is no manager, so s_soundManager
    // is only used here when it exists.
    if (instance == nullptr || !s_soundManager->isVoicePlaying(*instance)) {
        return false;
    }
    *frames = static_cast<double>(s_soundManager->getStreamPositionFrames(instance->voiceHandle));
    *rate = s_soundManager->getSamplerate(instance->voiceHandle);
    return true;
}

int getTimePosition(lua_State* state) {
    double frames = 0.0;
    float rate = 0.0f;
    float seconds = 0.0f;
    // Seconds are frames divided by the rate; for example, 88200 frames at 44100 Hz gives 2. A
    // rate of zero or below, or no voice, gives 0.
    if (voiceOffset(instanceOf(selfSound(state, 1)), &frames, &rate) && rate > 0.0f) {
        seconds = static_cast<float>(frames) / rate;
    }
    lua_pushnumber(state, seconds);
    return 1;
}

int getSamplePosition(lua_State* state) {
    double frames = 0.0;
    float rate = 0.0f;
    // frames stays 0 when there is no playing voice.
    voiceOffset(instanceOf(selfSound(state, 1)), &frames, &rate);
    lua_pushnumber(state, frames);
    return 1;
}

int getSoundResource(lua_State* state) {
    return pushResource(state, selfSound(state, 1)->sound());
}

int setSoundResource(lua_State* state) {
    SoundComponent* component = selfSound(state, 2);
    component->setSound(static_cast<SoundResource*>(checkResourceOfKind(state, 2, ResourceKind::SoundResource)));
    return 0;
}

int isLooped(lua_State* state) {
    // loop is stored as an integer flag, so any non-zero value reads as true.
    lua_pushboolean(state, selfSound(state, 1)->parameters().loop != 0);
    return 1;
}

int setLoop(lua_State* state) {
    SoundComponent* component = selfSound(state, 2);
    component->parameters().loop = checkBoolean(state, 2) ? 1 : 0;
    // Each voice parameter setter (loop, volume, pan, pitch, priority) follows its store with
    // applyVoiceParameters; the autoPlay, positional, distance and stopWhenDisabled setters do not
    // call it.
    component->applyVoiceParameters();
    return 0;
}

int getVolume(lua_State* state) {
    lua_pushnumber(state, selfSound(state, 1)->parameters().volume);
    return 1;
}

int setVolume(lua_State* state) {
    SoundComponent* component = selfSound(state, 2);
    component->parameters().volume = soundNumber(state, 2);
    component->applyVoiceParameters();
    return 0;
}

int getPan(lua_State* state) {
    lua_pushnumber(state, selfSound(state, 1)->parameters().pan);
    return 1;
}

int setPan(lua_State* state) {
    SoundComponent* component = selfSound(state, 2);
    // Pan goes through setPan instead of a direct store into parameters().
    component->setPan(soundNumber(state, 2));
    component->applyVoiceParameters();
    return 0;
}

int getPitch(lua_State* state) {
    lua_pushnumber(state, selfSound(state, 1)->parameters().pitch);
    return 1;
}

int setPitch(lua_State* state) {
    SoundComponent* component = selfSound(state, 2);
    component->parameters().pitch = soundNumber(state, 2);
    component->applyVoiceParameters();
    return 0;
}

int getPriority(lua_State* state) {
    lua_pushinteger(state, static_cast<std::int32_t>(selfSound(state, 1)->parameters().priority));
    return 1;
}

int setPriority(lua_State* state) {
    SoundComponent* component = selfSound(state, 2);
    // The Lua integer is cast to unsigned, so -1 is stored as 4294967295.
    component->parameters().priority = static_cast<std::uint32_t>(luaL_checkinteger(state, 2));
    component->applyVoiceParameters();
    return 0;
}

int isAutoPlay(lua_State* state) {
    lua_pushboolean(state, selfSound(state, 1)->autoPlay);
    return 1;
}

int setAutoPlay(lua_State* state) {
    SoundComponent* component = selfSound(state, 2);
    // Only the flag is stored; nothing is started or stopped here.
    component->autoPlay = checkBoolean(state, 2);
    return 0;
}

int isPositional(lua_State* state) {
    lua_pushboolean(state, selfSound(state, 1)->positional());
    return 1;
}

int setPositional(lua_State* state) {
    SoundComponent* component = selfSound(state, 2);
    // Goes through the component's setter rather than a field store, as do both distance setters
    // below.
    component->setPositional(checkBoolean(state, 2));
    return 0;
}

int getMinDistance(lua_State* state) {
    lua_pushnumber(state, selfSound(state, 1)->minDistance());
    return 1;
}

int setMinDistance(lua_State* state) {
    SoundComponent* component = selfSound(state, 2);
    component->setMinDistance(soundNumber(state, 2));
    return 0;
}

int getMaxDistance(lua_State* state) {
    lua_pushnumber(state, selfSound(state, 1)->maxDistance());
    return 1;
}

int setMaxDistance(lua_State* state) {
    SoundComponent* component = selfSound(state, 2);
    component->setMaxDistance(soundNumber(state, 2));
    return 0;
}

int setStopWhenDisabled(lua_State* state) {
    SoundComponent* component = selfSound(state, 2);
    component->stopWhenDisabled = checkBoolean(state, 2);
    return 0;
}

int isStoppedWhenDisabled(lua_State* state) {
    lua_pushboolean(state, selfSound(state, 1)->stopWhenDisabled);
    return 1;
}

// Fire and forget: nothing kept, nothing reported.
int playOneShot(lua_State* state) {
    // Takes four positional arguments (resource, volume, pitch, pan) with no self.
    checkArgumentCount(state, 4);
    auto* sound = static_cast<SoundResource*>(checkResourceOfKind(state, 1, ResourceKind::SoundResource));
    if (sound == nullptr) {
        // luaL_error does not return, so sound is non-null below.
        luaL_error(state, "Lua object pointer is NULL!");
    }
    const float volume = soundNumber(state, 2);
    const float pitch = soundNumber(state, 3);
    const float pan = soundNumber(state, 4);
    // Nothing plays without a manager or when the resource has no source. Pan is clamped to -1..1,
    // so 1.5 plays as 1; volume and pitch are passed unclamped.
    if (s_soundManager != nullptr && sound->source() != nullptr) {
        s_soundManager->playOneShot(sound->source(), volume, pitch, std::clamp(pan, -1.0f, 1.0f));
    }
    return 0;
}

int createListener(lua_State* state) {
    return pushObject(state, createComponentForScript(state, COMPONENT_TYPE_SOUND_LISTENER, 1));
}

// Upvalue 1; null when it is not the live manager.
SoundManager* manager(lua_State* state) {
    // The upvalue is the manager that existed at registration time. If s_soundManager has since
    // changed or gone, the functions below do nothing, and the getters report 0 or false.
    void* upvalue = getUpvalueUserdata(state);
    return upvalue != nullptr && upvalue == s_soundManager ? static_cast<SoundManager*>(upvalue) : nullptr;
}

int closeNativeDevice(lua_State* state) {
    checkArgumentCount(state, 0);
    if (SoundManager* sounds = manager(state)) {
        sounds->closeNativeDevice();
    }
    return 0;
}

int getMasterVolume(lua_State* state) {
    checkArgumentCount(state, 0);
    SoundManager* sounds = manager(state);
    // Reports 0 when there is no live manager.
    lua_pushnumber(state, sounds != nullptr ? sounds->getMasterVolume() : 0.0f);
    return 1;
}

int setMasterVolume(lua_State* state) {
    checkArgumentCount(state, 1);
    // The argument is checked even when there is no manager, so a non-number still raises a Lua
    // error.
    const float volume = soundNumber(state, 1);
    if (SoundManager* sounds = manager(state)) {
        sounds->setMasterVolume(volume);
    }
    return 0;
}

int setMute(lua_State* state) {
    checkArgumentCount(state, 1);
    const bool mute = checkBoolean(state, 1);
    if (SoundManager* sounds = manager(state)) {
        sounds->setMute(mute);
    }
    return 0;
}

int isMuted(lua_State* state) {
    checkArgumentCount(state, 0);
    const SoundManager* sounds = manager(state);
    lua_pushboolean(state, sounds != nullptr && sounds->isMuted());
    return 1;
}

} // namespace

// These are called on the class table with no self, since their counts are 0 or 1. All five
// closures share one upvalue holding s_soundManager as it is at this call.
void registerSoundEngineFunctions(lua_State* state) {
    const LuaValue sound = getOrCreateClass(state, "SoundComponent");
    const LuaValue upvalue = LuaValue::fromLightUserdata(s_soundManager);
    const auto closure = [&](const char* name, lua_CFunction function) {
        sound.setField(name, LuaValue::fromClosure(state, function, upvalue));
    };
    closure("closeNativeDevice", closeNativeDevice);
    closure("getMasterVolume", getMasterVolume);
    closure("setMasterVolume", setMasterVolume);
    closure("setMute", setMute);
    closure("isMuted", isMuted);
}

// Plain functions with no upvalue; each reaches the manager through its component's instance.
void registerSoundComponentMethods(lua_State* state) {
    const LuaValue sound = getOrCreateClass(state, "SoundComponent");
    setFunction(sound, "create", createSound);
    setFunction(sound, "play", play);
    setFunction(sound, "pause", pause);
    setFunction(sound, "stop", stop);
    setFunction(sound, "isPlaying", isPlaying);
    setFunction(sound, "isPaused", isPaused);
    setFunction(sound, "getTimePosition", getTimePosition);
    setFunction(sound, "getSamplePosition", getSamplePosition);
    setFunction(sound, "getSoundResource", getSoundResource);
    setFunction(sound, "setSoundResource", setSoundResource);
    setFunction(sound, "isLooped", isLooped);
    setFunction(sound, "setLoop", setLoop);
    setFunction(sound, "getVolume", getVolume);
    setFunction(sound, "setVolume", setVolume);
    setFunction(sound, "getPan", getPan);
    setFunction(sound, "setPan", setPan);
    setFunction(sound, "getPitch", getPitch);
    setFunction(sound, "setPitch", setPitch);
    setFunction(sound, "getPriority", getPriority);
    setFunction(sound, "setPriority", setPriority);
    setFunction(sound, "isAutoPlay", isAutoPlay);
    setFunction(sound, "setAutoPlay", setAutoPlay);
    setFunction(sound, "isPositional", isPositional);
    setFunction(sound, "setPositional", setPositional);
    setFunction(sound, "getMinDistance", getMinDistance);
    setFunction(sound, "setMinDistance", setMinDistance);
    setFunction(sound, "getMaxDistance", getMaxDistance);
    setFunction(sound, "setMaxDistance", setMaxDistance);
    setFunction(sound, "setStopWhenDisabled", setStopWhenDisabled);
    setFunction(sound, "isStoppedWhenDisabled", isStoppedWhenDisabled);
    setFunction(sound, "playOneShot", playOneShot);

    setFunction(getOrCreateClass(state, "SoundListenerComponent"), "create", createListener);
}

} // namespace dwen::lua
