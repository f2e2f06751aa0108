#pragma once

#include <lua.hpp>

#include <cstdint>
#include <vector>

namespace dwen::lua {

// "Application": pause, unpause, getDataPath, getMaxFPS, setMaxFPS, exit, skipDraw, eventFdRead,
// eventFdWrite, captureScreen; closures over the running application (s_currentApplication).
void registerApplicationModule(lua_State* state);
// setExitHandler, getExitHandler, resetExitHandler: the last registration of the script API.
void registerApplicationExitHandler(lua_State* state);

// The 24-bit BMP image of a picture given as RGBA rows, top row first: 54 header bytes, then the rows
// bottom-up in B, G, R with each row padded to a multiple of 4 bytes.
std::vector<std::uint8_t> encodeBmp(const std::uint8_t* rgba, std::int32_t width, std::int32_t height);

// True when the descriptor is an open eventfd of this process.
bool isEventFd(int descriptor);

} // namespace dwen::lua

extern "C" {
int lua_Application_pause(lua_State* state);
int lua_Application_unpause(lua_State* state);
int lua_Application_getDataPath(lua_State* state);
int lua_Application_getMaxFPS(lua_State* state);
int lua_Application_setMaxFPS(lua_State* state);
int lua_Application_exit(lua_State* state);
int lua_Application_skipDraw(lua_State* state);
int lua_Application_eventFdRead(lua_State* state);
int lua_Application_eventFdWrite(lua_State* state);
int lua_Application_captureScreen(lua_State* state);
int lua_Application_setExitHandler(lua_State* state);
int lua_Application_getExitHandler(lua_State* state);
int lua_Application_resetExitHandler(lua_State* state);
}
