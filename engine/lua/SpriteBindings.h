/*
 * Declares the entry point that registers the SpriteComponent Lua class, and the eleven C-linkage
 * Lua functions that go with it. Each one follows the lua_CFunction convention: it returns how
 * many values it pushed onto the Lua stack.
 */
#pragma once

#include <lua.hpp>

namespace dwen::lua {

// Step 6: the 11 SpriteComponent functions in order.
void registerSpriteComponentMethods(lua_State* state);

} // namespace dwen::lua

extern "C" {
// C linkage keeps these names unmangled. Declaring them here lets code that includes this header
// take their addresses before their definitions appear.
int lua_SpriteComponent_create(lua_State* state);
int lua_SpriteComponent_getSprite(lua_State* state);
int lua_SpriteComponent_setSprite(lua_State* state);
int lua_SpriteComponent_getSize(lua_State* state);
int lua_SpriteComponent_setSize(lua_State* state);
int lua_SpriteComponent_resetSize(lua_State* state);
int lua_SpriteComponent_getPivot(lua_State* state);
int lua_SpriteComponent_isFlippedHorizontal(lua_State* state);
int lua_SpriteComponent_isFlippedVertical(lua_State* state);
int lua_SpriteComponent_setFlipHorizontal(lua_State* state);
int lua_SpriteComponent_setFlipVertical(lua_State* state);
}
