/*
 * Declares the animator bindings: one registration function and twenty-four C-linkage Lua entry
 * points. Twenty-two are for AnimatorComponent, then come SceneAnimation.getDuration and
 * Scene.instantiate. Each entry point has the lua_CFunction shape: it reads its arguments from the
 * Lua stack and returns the number of values it pushed. The registration function installs them as
 * fields of their Lua class tables, so it must run on a state before scripts can call them.
 */
#pragma once

#include <lua.hpp>

namespace dwen::lua {

// Step 6: Scene.instantiate, SceneAnimation.getDuration and the 22 AnimatorComponent functions in order.
void registerAnimatorBindings(lua_State* state);

} // namespace dwen::lua

extern "C" {
int lua_AnimatorComponent_create(lua_State* state);
int lua_AnimatorComponent_getSceneAnimation(lua_State* state);
int lua_AnimatorComponent_setSceneAnimation(lua_State* state);
int lua_AnimatorComponent_isLooped(lua_State* state);
int lua_AnimatorComponent_setLoop(lua_State* state);
int lua_AnimatorComponent_getSpeed(lua_State* state);
int lua_AnimatorComponent_setSpeed(lua_State* state);
int lua_AnimatorComponent_getCurrentTime(lua_State* state);
int lua_AnimatorComponent_setCurrentTime(lua_State* state);
int lua_AnimatorComponent_advanceCurrentTime(lua_State* state);
int lua_AnimatorComponent_isPlaying(lua_State* state);
int lua_AnimatorComponent_isPaused(lua_State* state);
int lua_AnimatorComponent_isStopped(lua_State* state);
int lua_AnimatorComponent_play(lua_State* state);
int lua_AnimatorComponent_stop(lua_State* state);
int lua_AnimatorComponent_replay(lua_State* state);
int lua_AnimatorComponent_reset(lua_State* state);
int lua_AnimatorComponent_getDuration(lua_State* state);
int lua_AnimatorComponent_resolveBindings(lua_State* state);
int lua_AnimatorComponent_callEventHandlers(lua_State* state);
int lua_AnimatorComponent_getEventListener(lua_State* state);
int lua_AnimatorComponent_setEventListener(lua_State* state);
int lua_SceneAnimation_getDuration(lua_State* state);
int lua_Scene_instantiate(lua_State* state);
}
