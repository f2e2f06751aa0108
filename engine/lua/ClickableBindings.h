#pragma once

#include <lua.hpp>

namespace dwen::lua {

// The ClickableComponent methods, then its functions over the clickable world (upvalue 1).
void registerClickableComponentMethods(lua_State* state);

} // namespace dwen::lua
