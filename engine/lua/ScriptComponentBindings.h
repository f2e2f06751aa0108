/*
 * Declares the ScriptComponent.create registration and its C entry point.
 */
#pragma once

#include <lua.hpp>

namespace dwen::lua {

// Step 6: ScriptComponent.create.
void registerScriptComponentMethods(lua_State* state);

} // namespace dwen::lua

extern "C" {
int lua_ScriptComponent_create(lua_State* state);
}
