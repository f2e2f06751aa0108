/*
 * Declares the entry point that registers the TilemapComponent Lua class and its seven C-linkage
 * Lua functions. The registration table refers to these functions before their definitions appear,
 * which is why they are declared here.
 */
#pragma once

#include <lua.hpp>

namespace dwen::lua {

// Step 6: the 7 TilemapComponent functions in order.
void registerTilemapComponentMethods(lua_State* state);

} // namespace dwen::lua

extern "C" {
int lua_TilemapComponent_create(lua_State* state);
int lua_TilemapComponent_getTileSizeScreen(lua_State* state);
int lua_TilemapComponent_setTileSizeScreen(lua_State* state);
int lua_TilemapComponent_getTileSizeTexture(lua_State* state);
int lua_TilemapComponent_setTileSizeTexture(lua_State* state);
int lua_TilemapComponent_getTileGridSize(lua_State* state);
int lua_TilemapComponent_setTileGridSize(lua_State* state);
}
