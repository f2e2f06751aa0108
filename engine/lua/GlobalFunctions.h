#pragma once

#include <lua.hpp>

namespace dwen::lua {

// The plain globals in their order: getScreenSize, the create and get path functions of the resource
// kinds, jsonDecode, jsonEncode, createWorldNode, createComponentFromType, addNewComponentToNode,
// addNewScriptComponentToNode, removeAndDestroyComponentFromNode.
void registerGlobalFunctions(lua_State* state);

} // namespace dwen::lua

extern "C" {
int lua_global_getScreenSize(lua_State* state);
int lua_global_createImageFromPath(lua_State* state);
int lua_global_createImageFromPathAdvanced(lua_State* state);
int lua_global_createRenderTargetFromPath(lua_State* state);
int lua_global_createSoundFromPath(lua_State* state);
int lua_global_createFontFromPath(lua_State* state);
int lua_global_createRawResourceFromPath(lua_State* state);
int lua_global_getImageFromPath(lua_State* state);
int lua_global_getImageFromPathAdvanced(lua_State* state);
int lua_global_getRenderTargetFromPath(lua_State* state);
int lua_global_getSoundFromPath(lua_State* state);
int lua_global_getFontFromPath(lua_State* state);
int lua_global_getRawResourceFromPath(lua_State* state);
int lua_global_createWorldNode(lua_State* state);
int lua_global_createComponentFromType(lua_State* state);
int lua_global_addNewComponentToNode(lua_State* state);
int lua_global_addNewScriptComponentToNode(lua_State* state);
int lua_global_removeAndDestroyComponentFromNode(lua_State* state);
}
