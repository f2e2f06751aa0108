#pragma once

#include "engine/scene/TextVariables.h"

#include <lua.hpp>

namespace dwen::lua {

// A text-variable value from the argument at `index`: a string is text, a number a float, a full userdata
// the SpriteResource it must be (its check's errors apply), anything else the missing kind.
TextVariableValue toTextVariableValue(lua_State* state, int index);

// The "TextVariable" table: getVariable, setVariable and setIntVariable as closures over the global
// text variables (a state made before them gets closures that raise "Lua object pointer is NULL!").
void registerTextVariableModule(lua_State* state);

} // namespace dwen::lua
