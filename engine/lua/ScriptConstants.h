#pragma once

#include <lua.hpp>

namespace dwen::lua {

struct NamedConstant {
    const char* name;
    double value;
};

// Step 3: the sixteen constant groups in their order (numbers, the JSON markers and the device
// references as light userdata).
void registerScriptConstants(lua_State* state);

// True for the address of one of the device references the constants publish. Any other userdata a script
// passes as a device names no device (it is never read as a reference).
bool isDeviceConstant(const void* address);

} // namespace dwen::lua
