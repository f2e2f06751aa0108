#pragma once

#include <lua.hpp>

namespace dwen::lua {

// The CameraComponent class functions.
void registerCameraComponentMethods(lua_State* state);

} // namespace dwen::lua
