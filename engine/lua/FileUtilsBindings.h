#pragma once

#include <lua.hpp>

#include <cstdint>

namespace dwen::lua {

// Files above this size read as "" (the whole file is held in memory twice while it becomes a string).
inline constexpr std::uint64_t kReadFileLimit = 64u * 1024 * 1024;

// "FileUtils" with its 17 functions (after the Localization functions).
void registerFileUtilsModule(lua_State* state);

// Drops the Lua callbacks of asynchronous copies still in flight in this state; they are never called.
// Runs before the state closes.
void releaseFileCopyCallbacks(lua_State* state);

} // namespace dwen::lua

extern "C" {
int lua_FileUtils_fileExists(lua_State* state);
int lua_FileUtils_cleanupPath(lua_State* state);
int lua_FileUtils_listDirectoryFiles(lua_State* state);
int lua_FileUtils_listDirectoryFilesByExt(lua_State* state);
int lua_FileUtils_listDirectories(lua_State* state);
int lua_FileUtils_readFile(lua_State* state);
int lua_FileUtils_writeFile(lua_State* state);
int lua_FileUtils_renameFile(lua_State* state);
int lua_FileUtils_copyFile(lua_State* state);
int lua_FileUtils_deleteFile(lua_State* state);
int lua_FileUtils_directoryExists(lua_State* state);
int lua_FileUtils_createDirectory(lua_State* state);
int lua_FileUtils_deleteDirectory(lua_State* state);
int lua_FileUtils_copyDirectory(lua_State* state);
int lua_FileUtils_renameDirectory(lua_State* state);
int lua_FileUtils_copyFileAsync(lua_State* state);
int lua_FileUtils_copyDirectoryAsync(lua_State* state);
}
