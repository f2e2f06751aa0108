#pragma once

#include "engine/scene/Containers.h"

struct lua_State;

namespace dwen::lua {

// Argument 2, which must be a table (the standard argument error otherwise), as a map of strings: keys
// and values converted to strings, a later equal key replacing the earlier value. The options of the
// script-created resources.
Map<String, String> readStringTable(lua_State* state);

} // namespace dwen::lua
