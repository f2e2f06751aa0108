// Shared set-up of the Lua object benchmarks: a state with the runner, the registry and the script API.
#pragma once

#include "base/Allocator.h"
#include "engine/lua/LuaAllocate.h"
#include "engine/lua/ScriptApi.h"
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/scene/BaseScriptObject.h"
#include "engine/scene/Identifier.h"

#include <lua.hpp>

namespace dwen::bench {

// A script object that always reports itself as an active world node in the world; its destructor
// destroys the script object it may have created.
class BenchObject final : public BaseScriptObject {
public:
    ~BenchObject() override { destroyScriptObject(); }
    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::WORLD_NODE; }
    bool isInWorld() const override { return true; }
    bool isActive() const override { return true; }
};

// Order matters: allocator first, then identifiers, runner and registry; the new Lua state is
// handed to the runner before the script API is registered on it.
inline lua_State* startScripting() {
    zund::g_globalAllocator = zund::g_defaultAllocator;
    createIdentifierTable();
    createScriptRunner();
    createScriptObjectRegistry();
    lua_State* state = lua_newstate(lua::allocate, nullptr);
    luaL_openlibs(state);
    lua::takeTracebackHandlerRef(state);
    g_scriptRunner->state = state;
    lua::registerScriptApi(state);
    return state;
}

// Teardown runs in reverse: the registry lets go of its Lua values before it is destroyed and
// before the runner closes the state, and identifiers go last.
inline void stopScripting() {
    g_scriptObjectRegistry->releaseLuaValues();
    destroyScriptObjectRegistry();
    g_scriptRunner->closeState();
    destroyScriptRunner();
    destroyIdentifierTable();
}

} // namespace dwen::bench
