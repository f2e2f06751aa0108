/*
 * Loads Lua chunks from memory, runs them under the registry's traceback handler, and builds the
 * global require on top of that. requireScript looks a name up first in the folder of the module
 * being run (the top of the directories stack), then under scriptRoot. It keys each module by its
 * path below the resolved root and stores a loading marker before running it, so a cyclic require
 * returns at once instead of recursing. The module table keeps each first result, or the failed
 * marker, until closeState clears it just before lua_close. The Lua-facing globals reach the
 * runner through a light userdata upvalue.
 */
#include "engine/lua/ScriptRunner.h"

#include "engine/app/files/FileUtils.h"
#include "engine/lua/FileUtilsBindings.h"
#include "engine/lua/LuaArguments.h"

#include <new>

namespace dwen {

namespace {

// Their addresses are the markers; nothing else can hold them.
const char s_loading = 0;
const char s_failed = 0;

// State for readWholeChunk: the whole chunk text and whether it has already been handed to Lua.
struct ChunkReader {
    const char* text;
    std::size_t length;
    bool given;
};

// lua_load calls this reader until it returns null. The first call hands over the entire text;
// every later call returns null with size 0, which ends the chunk.
const char* readWholeChunk(lua_State*, void* data, std::size_t* size) {
    auto* reader = static_cast<ChunkReader*>(data);
    if (reader->given) {
        *size = 0;
        return nullptr;
    }
    reader->given = true;
    *size = reader->length;
    return reader->text;
}

} // namespace

ScriptRunner* g_scriptRunner = nullptr;

// Both markers are light userdata over the two statics' addresses, so equality with an entry is a
// test of identity, not of content.
LuaValue ScriptRunner::loadingMarker() {
    return LuaValue::fromLightUserdata(const_cast<char*>(&s_loading));
}

LuaValue ScriptRunner::failedMarker() {
    return LuaValue::fromLightUserdata(const_cast<char*>(&s_failed));
}

zund::Result ScriptRunner::runChunk(lua_State* state, const char* text, std::size_t length, const char* chunkName,
                                    LuaValue* firstResult) {
    // given starts false so the first reader call delivers the text.
    ChunkReader reader{text, length, false};
    // On failure lua_load leaves the error message on the stack instead of a function. It is kept
    // as lastError (empty when it is not a string) and popped, so the stack is as it was on entry.
    if (lua_load(state, readWholeChunk, &reader, chunkName) != 0) {
        std::size_t messageLength = 0;
        const char* message = lua_tolstring(state, -1, &messageLength);
        lastError = message != nullptr ? String(message, messageLength) : String();
        lua_pop(state, 1);
        return kResultScriptCompileError;
    }
    // The function is taken off the stack and pushed again after the handler, so the handler sits
    // directly below it, as lua_pcall's handler index needs.
    LuaValue function = LuaValue::fromStack(state, -1);
    lua_pop(state, 1);
    lua_rawgeti(state, LUA_REGISTRYINDEX, lua::tracebackHandlerRef);
    const int handler = lua_gettop(state);
    function.push(state);
    // Results are only needed when a caller asks for the first one; otherwise all are dropped.
    const int results = firstResult != nullptr ? LUA_MULTRET : 0;
    // On a runtime error the stack holds the handler and the error value; popping both restores
    // it. lastError is not touched on this path.
    if (lua_pcall(state, 0, results, handler) != 0) {
        lua_pop(state, 2);
        return kResultScriptRuntimeError;
    }
    if (firstResult != nullptr) {
        *firstResult = lua_gettop(state) > handler ? LuaValue::fromStack(state, handler + 1) : LuaValue();
    }
    // Removes the handler and every result above it; the first result was copied out beforehand.
    lua_settop(state, handler - 1);
    return 0;
}

zund::Result ScriptRunner::loadChunk(lua_State* state, const char* text, std::size_t length, const char* chunkName) {
    return runChunk(state, text, length, chunkName, nullptr);
}

zund::Result ScriptRunner::requireScript(lua_State* state, const char* name, LuaValue* value) {
    String resolved;
    bool found = false;
    // A nested require resolves against the requiring module's folder first, which ends in a
    // slash.
    if (!directories.empty()) {
        const String candidate = directories.back() + name;
        found = FileUtils::resolveExistingPath(candidate.c_str(), &resolved) == 0;
    }
    if (!found) {
        const String candidate = scriptRoot + "/" + name;
        found = FileUtils::resolveExistingPath(candidate.c_str(), &resolved) == 0;
    }
    // The module must lie inside the script root: "root/" and at least one more character.
    String rootPrefix;
    // The root is resolved the same way as the module so both paths compare in the same form.
    FileUtils::resolveExistingPath(scriptRoot.c_str(), &rootPrefix);
    rootPrefix.push_back('/');
    // Rejects a path equal to or outside the root. For example, with root "/a/s/", "/a/s/m.lua"
    // passes and "/a/sx/m.lua" fails.
    if (resolved.size() <= rootPrefix.size() || resolved.compare(0, rootPrefix.size(), rootPrefix) != 0) {
        *value = failedMarker();
        return kResultScriptNotFound;
    }
    // The key is the path below the root, e.g. "m.lua", and it also serves as the chunk name.
    const String key = resolved.substr(rootPrefix.size());

    // A known module answers from its entry even when its file has gone since: a module runs at most
    // once, and a failed one stays failed.
    if (const auto entry = modules.find(key); entry != modules.end()) {
        *value = entry->second;
        // A module that requires itself, directly or through others, while it is still running
        // gets this answer.
        if (entry->second == loadingMarker()) {
            return kResultScriptLoading;
        }
        if (entry->second == failedMarker()) {
            return kResultScriptFailedBefore;
        }
        return 0;
    }
    if (!found) {
        *value = failedMarker();
        return kResultScriptNotFound;
    }
    // Set before reading and running so that a cycle hits the marker. Every failure below replaces
    // it with the failed marker.
    modules[key] = loadingMarker();

    Vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    if (const zund::Result result = FileUtils::readWholeFile(resolved.c_str(), bytes, &size); result != 0) {
        modules[key] = failedMarker();
        *value = failedMarker();
        return result;
    }
    const std::size_t slash = resolved.rfind('/');
    // The module's own folder, with its trailing slash, becomes the base for any require it makes
    // while running.
    directories.push_back(slash == String::npos ? String() : resolved.substr(0, slash + 1));
    LuaValue moduleValue;
    const zund::Result result = runChunk(state, reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<std::size_t>(size), key.c_str(), &moduleValue);
    // Popped before checking the result, so the stack stays balanced on failure as well.
    directories.pop_back();
    if (result != 0) {
        modules[key] = failedMarker();
        *value = failedMarker();
        return result;
    }
    // The stored value may be nil when the chunk returned nothing, and later requires get that
    // same nil.
    modules[key] = moduleValue;
    *value = moduleValue;
    return 0;
}

void ScriptRunner::closeState() {
    modules.clear();
    directories.clear();
    if (state != nullptr) {
        // Copies still in flight outlive the state: their callbacks must not hold its references.
        lua::releaseFileCopyCallbacks(state);
        lua_close(state);
        state = nullptr;
    }
}

// Builds the runner in memory from GlobalStdAllocator with placement new; a second call does
// nothing.
void createScriptRunner() {
    if (g_scriptRunner == nullptr) {
        g_scriptRunner = ::new (GlobalStdAllocator<ScriptRunner>().allocate(1)) ScriptRunner();
    }
}

// Mirrors createScriptRunner: explicit destructor, then release through the same allocator.
void destroyScriptRunner() {
    if (g_scriptRunner != nullptr) {
        g_scriptRunner->~ScriptRunner();
        GlobalStdAllocator<ScriptRunner>().deallocate(g_scriptRunner, 1);
        g_scriptRunner = nullptr;
    }
}

namespace lua {

// require and GetLastLuaError share one light userdata upvalue pointing at the runner; print needs
// none.
void setLoaderGlobals(lua_State* state, ScriptRunner* runner) {
    const LuaValue upvalue = LuaValue::fromLightUserdata(runner);
    setGlobal(state, "require", LuaValue::fromClosure(state, lua_global_require, upvalue));
    setGlobal(state, "print", LuaValue::fromFunction(state, lua_global_print));
    setGlobal(state, "GetLastLuaError", LuaValue::fromClosure(state, lua_global_GetLastLuaError, upvalue));
}

} // namespace lua

} // namespace dwen

extern "C" int lua_global_require(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    auto* runner = static_cast<dwen::ScriptRunner*>(dwen::lua::getUpvalueUserdata(state));
    const dwen::String name = dwen::lua::toString(state, 1);
    dwen::LuaValue value;
    // Every non-zero result, including a cyclic load or an earlier failure, reaches Lua as nil.
    if (runner->requireScript(state, name.c_str(), &value) != 0) {
        lua_pushnil(state);
        return 1;
    }
    value.push(state);
    return 1;
}

// Takes any arguments and prints nothing.
extern "C" int lua_global_print(lua_State*) {
    return 0;
}

extern "C" int lua_global_GetLastLuaError(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 0);
    auto* runner = static_cast<dwen::ScriptRunner*>(dwen::lua::getUpvalueUserdata(state));
    // The text from the last compile error, or an empty string when none has been kept.
    lua_pushlstring(state, runner->lastError.data(), runner->lastError.size());
    return 1;
}
