/*
 * Declares the MeshComponent registration step and the five C-linkage Lua functions it installs on
 * the class.
 */
#pragma once

#include <lua.hpp>

namespace dwen::lua {

// Step 6: the 5 MeshComponent functions in order.
void registerMeshComponentMethods(lua_State* state);

} // namespace dwen::lua

extern "C" {
int lua_MeshComponent_create(lua_State* state);
int lua_MeshComponent_getTexture(lua_State* state);
int lua_MeshComponent_setTexture(lua_State* state);
int lua_MeshComponent_getTrianglesCount(lua_State* state);
int lua_MeshComponent_setTriangles(lua_State* state);
}
