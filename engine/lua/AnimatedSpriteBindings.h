/*
 * Declares the Lua entry points of the AnimatedSpriteComponent class: one registration function
 * that installs them, and sixteen functions in the lua_CFunction form. Each function takes the Lua
 * state and returns how many results it pushed.
 */
#pragma once

#include <lua.hpp>

namespace dwen::lua {

// Step 6: the 16 AnimatedSpriteComponent functions in order.
void registerAnimatedSpriteComponentMethods(lua_State* state);

} // namespace dwen::lua

extern "C" {
// The extern "C" block gives these functions C linkage, so their symbol names stay exactly as
// written and match the Lua method names.
int lua_AnimatedSpriteComponent_create(lua_State* state);
int lua_AnimatedSpriteComponent_increaseTime(lua_State* state);
int lua_AnimatedSpriteComponent_isLooped(lua_State* state);
int lua_AnimatedSpriteComponent_setLoop(lua_State* state);
int lua_AnimatedSpriteComponent_isAutoUpdated(lua_State* state);
int lua_AnimatedSpriteComponent_setAutoUpdate(lua_State* state);
int lua_AnimatedSpriteComponent_getSpriteAnimation(lua_State* state);
int lua_AnimatedSpriteComponent_setSpriteAnimation(lua_State* state);
int lua_AnimatedSpriteComponent_changeAnimation(lua_State* state);
int lua_AnimatedSpriteComponent_restart(lua_State* state);
int lua_AnimatedSpriteComponent_animEnded(lua_State* state);
int lua_AnimatedSpriteComponent_getAnchor(lua_State* state);
int lua_AnimatedSpriteComponent_isFlippedHorizontal(lua_State* state);
int lua_AnimatedSpriteComponent_isFlippedVertical(lua_State* state);
int lua_AnimatedSpriteComponent_setFlipHorizontal(lua_State* state);
int lua_AnimatedSpriteComponent_setFlipVertical(lua_State* state);
}
