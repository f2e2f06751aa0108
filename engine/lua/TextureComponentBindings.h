/*
 * Declares the entry point that registers the TextureComponent Lua class, and the eighteen
 * C-linkage Lua functions it stores there. The registration table in the matching source file
 * takes the address of each function before its definition appears, so these declarations must be
 * visible there. Each function follows the lua_CFunction convention: it returns how many values it
 * pushed.
 */
#pragma once

#include <lua.hpp>

namespace dwen::lua {

// Step 6: the 18 TextureComponent functions in order.
void registerTextureComponentMethods(lua_State* state);

} // namespace dwen::lua

extern "C" {
// Each takes its component as argument 1 and raises through the component check when that argument
// is wrong.
int lua_TextureComponent_create(lua_State* state);
int lua_TextureComponent_getTexture(lua_State* state);
int lua_TextureComponent_setTexture(lua_State* state);
int lua_TextureComponent_getSize(lua_State* state);
int lua_TextureComponent_setSize(lua_State* state);
int lua_TextureComponent_setWidth(lua_State* state);
int lua_TextureComponent_setHeight(lua_State* state);
int lua_TextureComponent_resetSize(lua_State* state);
int lua_TextureComponent_getPivot(lua_State* state);
int lua_TextureComponent_setPivot(lua_State* state);
int lua_TextureComponent_getTextureOffset(lua_State* state);
int lua_TextureComponent_setTextureOffset(lua_State* state);
int lua_TextureComponent_setTextureOffsetX(lua_State* state);
int lua_TextureComponent_setTextureOffsetY(lua_State* state);
int lua_TextureComponent_getTextureRepeat(lua_State* state);
int lua_TextureComponent_setTextureRepeat(lua_State* state);
int lua_TextureComponent_setTextureRepeatX(lua_State* state);
int lua_TextureComponent_setTextureRepeatY(lua_State* state);
}
