#pragma once

#include "engine/lua/LuaValue.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Identifier.h"

#include <lua.hpp>

namespace dwen::lua {

// The name lua_typename gives, for LUA_TNONE (-1) to LuaJIT's cdata (10); "?" outside.
const char* typeName(int luaType);

// Raise "Wrong number of parameters! Got %d, expected %d." (or "... expected at least %d.").
void checkArgumentCount(lua_State* state, int expected);
void checkArgumentCountAtLeast(lua_State* state, int minimum);

bool checkBoolean(lua_State* state, int index);
// An absent argument is false; anything else, nil included, must be a boolean.
bool optBoolean(lua_State* state, int index);
// Argument 1, nil when absent.
LuaValue optValue(lua_State* state);
// A string argument with its length (embedded zero bytes kept).
String toString(lua_State* state, int index);
// A string argument interned; argument 2 unless told otherwise (the setters' name position).
Identifier toIdentifier(lua_State* state, int index = 2);

// The light or full userdata of upvalue 1, null for nil; anything else raises
// "Expected lua userdata, got %d (%s)!".
void* getUpvalueUserdata(lua_State* state);
// The same three-way test on any stack index (an absent argument counts as nil).
void* getUserdataAt(lua_State* state, int index);

// Pushes an array table of the strings; returns 1.
int pushStringArray(lua_State* state, const Vector<String>& strings);

} // namespace dwen::lua
