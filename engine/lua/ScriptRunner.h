#pragma once

#include "base/Result.h"
#include "engine/lua/LuaValue.h"
#include "engine/scene/Containers.h"

#include <lua.hpp>

namespace dwen {

inline constexpr zund::Result kResultScriptNotFound = 0x80870001;
inline constexpr zund::Result kResultScriptCompileError = 0x80870002;
inline constexpr zund::Result kResultScriptRuntimeError = 0x80870003;
inline constexpr zund::Result kResultScriptLoading = 0x80870004;
inline constexpr zund::Result kResultScriptFailedBefore = 0x80870005;

// Loads and runs the application's Lua chunks; owns the module table of "require".
class ScriptRunner {
public:
    // Compiles and runs a chunk with no arguments; a compile error is kept as lastError.
    zund::Result loadChunk(lua_State* state, const char* text, std::size_t length, const char* chunkName);
    // Runs a module at most once per state (the requiring script's folder first, then scriptRoot) and gives
    // its value: the chunk's first result, nil when it returns none.
    zund::Result requireScript(lua_State* state, const char* name, LuaValue* value);

    // Releases the module values while the state still exists, then closes it. Values held elsewhere must
    // be released before.
    void closeState();

    // Light userdata values held by a module entry while it loads and after it failed.
    static LuaValue loadingMarker();
    static LuaValue failedMarker();

    lua_State* state = nullptr;
    String scriptRoot;
    String lastError;
    Map<String, LuaValue> modules;
    Vector<String> directories;
    int garbageCollectionStepSize = 3;

private:
    zund::Result runChunk(lua_State* state, const char* text, std::size_t length, const char* chunkName,
                          LuaValue* firstResult);
};

// The process-wide runner, made and destroyed by the engine framework.
extern ScriptRunner* g_scriptRunner;
void createScriptRunner();
void destroyScriptRunner();

namespace lua {

// Installs "require" and "GetLastLuaError" (closures over the runner) and "print" as globals.
void setLoaderGlobals(lua_State* state, ScriptRunner* runner);

} // namespace lua

} // namespace dwen

extern "C" {
int lua_global_require(lua_State* state);
int lua_global_print(lua_State* state);
int lua_global_GetLastLuaError(lua_State* state);
}
