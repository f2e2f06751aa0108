#pragma once

#include <lua.hpp>

namespace dwen::lua {

// "CRC64" with hash (after the constants and global functions).
void registerCrc64Module(lua_State* state);
// "Save" with create, release, read, write, remove, generateFileName, exist, isIdle, isComplete.
void registerSaveModule(lua_State* state);

} // namespace dwen::lua

extern "C" {
int lua_CRC64_hash(lua_State* state);
int lua_Save_create(lua_State* state);
int lua_Save_release(lua_State* state);
int lua_Save_read(lua_State* state);
int lua_Save_write(lua_State* state);
int lua_Save_remove(lua_State* state);
int lua_Save_generateFileName(lua_State* state);
int lua_Save_exist(lua_State* state);
int lua_Save_isIdle(lua_State* state);
int lua_Save_isComplete(lua_State* state);
}
