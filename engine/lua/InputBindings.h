#pragma once

#include <lua.hpp>

namespace dwen::lua {

// "Input" with getState, getPreviousState, getStateDelta, isConnected, freeze, setState, setPreviousState
// (after the Save registration).
void registerInputModule(lua_State* state);

} // namespace dwen::lua

extern "C" {
int lua_Input_getState(lua_State* state);
int lua_Input_getPreviousState(lua_State* state);
int lua_Input_getStateDelta(lua_State* state);
int lua_Input_isConnected(lua_State* state);
int lua_Input_freeze(lua_State* state);
int lua_Input_setState(lua_State* state);
int lua_Input_setPreviousState(lua_State* state);
}
