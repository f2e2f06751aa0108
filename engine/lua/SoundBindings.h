#pragma once

#include <lua.hpp>

namespace dwen::lua {

// The sound engine's functions on "SoundComponent" (closures over the sound manager).
void registerSoundEngineFunctions(lua_State* state);
// The SoundComponent methods and playOneShot, then SoundListenerComponent.create.
void registerSoundComponentMethods(lua_State* state);

} // namespace dwen::lua
