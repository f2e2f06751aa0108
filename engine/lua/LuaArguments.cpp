/*
 * Helpers for Lua C functions: they check argument counts and types, turn arguments into engine
 * strings, identifiers, values and userdata pointers, and push string arrays. Every check reports
 * through luaL_error, which does not return.
 */
#include "engine/lua/LuaArguments.h"

#include <string_view>

namespace dwen::lua {

namespace {

constexpr const char* kTypeNames[] = {"no value", "nil",    "boolean",  "userdata", "number", "string",
                                      "table",    "function", "userdata", "thread", "proto",  "cdata"};

} // namespace

const char* typeName(int luaType) {
    // Example: LUA_TTABLE (5) gives index 6, "table"; 11 gives index 12, past the end, so "?".
    const int index = luaType + 1;
    return index >= 0 && index < static_cast<int>(sizeof kTypeNames / sizeof kTypeNames[0]) ? kTypeNames[index]
                                                                                             : "?";
}

void checkArgumentCount(lua_State* state, int expected) {
    // lua_gettop counts every argument, self included, so a method taking self and one value
    // expects 2.
    const int count = lua_gettop(state);
    if (count != expected) {
        luaL_error(state, "Wrong number of parameters! Got %d, expected %d.", count, expected);
    }
}

void checkArgumentCountAtLeast(lua_State* state, int minimum) {
    const int count = lua_gettop(state);
    if (count < minimum) {
        luaL_error(state, "Wrong number of parameters! Got %d, expected at least %d.", count, minimum);
    }
}

bool checkBoolean(lua_State* state, int index) {
    luaL_checktype(state, index, LUA_TBOOLEAN);
    return lua_toboolean(state, index) != 0;
}

bool optBoolean(lua_State* state, int index) {
    if (lua_type(state, index) == LUA_TNONE) {
        return false;
    }
    return checkBoolean(state, index);
}

LuaValue optValue(lua_State* state) {
    // lua_type of a missing argument is LUA_TNONE, which fromStack turns into nil.
    return LuaValue::fromStack(state, 1);
}

String toString(lua_State* state, int index) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(state, index, &length);
    return String(text, length);
}

Identifier toIdentifier(lua_State* state, int index) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(state, index, &length);
    // The view carries the length from Lua, so text with embedded zero bytes is interned whole.
    return g_identifierTable->intern(std::string_view(text, length));
}

void* getUpvalueUserdata(lua_State* state) {
    return getUserdataAt(state, lua_upvalueindex(1));
}

void* getUserdataAt(lua_State* state, int index) {
    const int type = lua_type(state, index);
    if (type == LUA_TNIL) {
        return nullptr;
    }
    if (type == LUA_TLIGHTUSERDATA || type == LUA_TUSERDATA) {
        return lua_touserdata(state, index);
    }
    luaL_error(state, "Expected lua userdata, got %d (%s)!", type, typeName(type));
    // Never reached, because luaL_error does not return; the return only satisfies the signature.
    return nullptr;
}

int pushStringArray(lua_State* state, const Vector<String>& strings) {
    lua_createtable(state, static_cast<int>(strings.size()), 0);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        lua_pushlstring(state, strings[i].data(), strings[i].size());
        // rawseti pops the string into the table below it at the 1-based key, with no metamethods.
        lua_rawseti(state, -2, static_cast<int>(i + 1));
    }
    return 1;
}

} // namespace dwen::lua
