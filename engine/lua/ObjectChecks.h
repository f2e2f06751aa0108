#pragma once

#include "engine/scene/BaseScriptObject.h"

#include <cstddef>
#include <lua.hpp>

namespace dwen::lua {

// Script-object argument checks: a light userdata or a table's raw "_ptr" naming a live engine object of
// the wanted kind. Nil, a table without a light-userdata "_ptr", and an address that is no live object
// give null; other Lua types raise "invalid type, expected lightuserdata, got %s"; an object of another
// kind raises "invalid object type, expected %s, got %s".
BaseScriptObject* checkObjectOfType(lua_State* state, BASE_OBJECT_TYPE type, int index = 1);
BaseScriptObject* checkScriptObject(lua_State* state, int index);
BaseScriptObject* checkWorldNode(lua_State* state, int index);
BaseScriptObject* checkComponent(lua_State* state, int index);
// Raises "Lua object pointer is NULL!" for null; returns the object otherwise.
BaseScriptObject* requireObject(lua_State* state, BaseScriptObject* object);

// Push the object's table (nil for null), or an array table of them; return 1.
int pushObject(lua_State* state, const BaseScriptObject* object);
int pushObjectArray(lua_State* state, const BaseScriptObject* const* objects, std::size_t count);

} // namespace dwen::lua
