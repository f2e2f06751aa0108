#pragma once

#include <lua.hpp>

namespace dwen::lua {

// The LabelComponent class functions.
void registerLabelComponentMethods(lua_State* state);

} // namespace dwen::lua
