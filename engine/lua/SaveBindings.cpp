/*
 * Exposes the save system and a CRC64 hash to Lua as C functions on the "CRC64" and "Save" class
 * tables. Each function checks its argument count and types first, then calls the global
 * s_saveSystem. When s_saveSystem is null: create returns -1; release, read, write and remove do
 * nothing; exist returns false; isIdle and isComplete return true. Read, write and remove only
 * post a request tagged with the calling object's id, so a script learns the outcome later through
 * isComplete or isIdle.
 */
#include "engine/lua/SaveBindings.h"

#include "engine/app/save/Crc64.h"
#include "engine/app/save/SaveSystem.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ScriptApi.h"

#include <cstdint>
#include <string_view>

namespace {

using dwen::SaveAction;
using dwen::s_saveSystem;

// Returns a view of the Lua string with its explicit length, so embedded zero bytes are kept. As
// with luaL_checklstring, a number argument is converted to a string in place, and any other type
// raises a Lua error.
std::string_view checkText(lua_State* state, int index) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(state, index, &length);
    return {text, length};
}

// Maps an integer that does not fit 32 bits to -1 instead of truncating it. For example, 2^32+5
// becomes -1 rather than 5, which would name a different slot.
std::int32_t checkSlotId(lua_State* state, int index) {
    const lua_Integer id = luaL_checkinteger(state, index);
    return id < INT32_MIN || id > INT32_MAX ? -1 : static_cast<std::int32_t>(id);
}

// Read and remove: (object, slot id).
int postAction(lua_State* state, SaveAction action) {
    // The object comes first and the slot second; both are checked before anything is posted.
    dwen::lua::checkArgumentCount(state, 2);
    const dwen::BaseScriptObject* object =
        dwen::lua::requireObject(state, dwen::lua::checkScriptObject(state, 1));
    const std::int32_t id = checkSlotId(state, 2);
    // With no save system the request is dropped and the script gets no return value.
    if (s_saveSystem != nullptr) {
        s_saveSystem->postRequest(id, action, object->objectId());
    }
    return 0;
}

} // namespace

extern "C" {

// Hashes the bytes over their explicit length, so embedded zero bytes count. The 64-bit checksum
// is returned as a Lua number (a double), not as a Lua integer.
int lua_CRC64_hash(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const std::string_view text = checkText(state, 1);
    lua_pushnumber(state, static_cast<lua_Number>(dwen::crc64(text.data(), text.size())));
    return 1;
}

// Takes (name, size) and returns a slot id. The save system is called only when the size is in
// 0..INT32_MAX; for example, -1 or 3e9 gives -1 without calling createSlot.
int lua_Save_create(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    const std::string_view name = checkText(state, 1);
    const lua_Integer size = luaL_checkinteger(state, 2);
    std::int32_t id = -1;
    if (s_saveSystem != nullptr && size >= 0 && size <= INT32_MAX) {
        id = s_saveSystem->createSlot(name, static_cast<std::uint32_t>(size));
    }
    // The id is -1 when there is no save system or the size was rejected; otherwise it is whatever
    // createSlot returned.
    lua_pushinteger(state, id);
    return 1;
}

// An out-of-range id reaches releaseSlot as -1.
int lua_Save_release(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const std::int32_t id = checkSlotId(state, 1);
    if (s_saveSystem != nullptr) {
        s_saveSystem->releaseSlot(id);
    }
    return 0;
}

int lua_Save_read(lua_State* state) {
    return postAction(state, SaveAction::Read);
}

int lua_Save_remove(lua_State* state) {
    return postAction(state, SaveAction::Remove);
}

// Takes (object, slot id, data). The data is the Lua string's bytes over its explicit length,
// passed to postWrite as a pointer and a size.
int lua_Save_write(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 3);
    const dwen::BaseScriptObject* object =
        dwen::lua::requireObject(state, dwen::lua::checkScriptObject(state, 1));
    const std::int32_t id = checkSlotId(state, 2);
    const std::string_view data = checkText(state, 3);
    if (s_saveSystem != nullptr) {
        s_saveSystem->postWrite(id, data.data(), data.size(), object->objectId());
    }
    return 0;
}

// Does not use s_saveSystem, so it works even when no save system exists.
int lua_Save_generateFileName(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const dwen::String name = dwen::hashFileNameIfEnabled(checkText(state, 1));
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

// Without a save system every name reports as absent.
int lua_Save_exist(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const std::string_view name = checkText(state, 1);
    lua_pushboolean(state, s_saveSystem != nullptr && s_saveSystem->exists(name));
    return 1;
}

// Reports idle when there is no save system, so a script that polls until idle stops at once.
int lua_Save_isIdle(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 0);
    lua_pushboolean(state, s_saveSystem == nullptr || s_saveSystem->isIdle());
    return 1;
}

// Reports complete for any id when there is no save system, so waiting on an id ends immediately.
int lua_Save_isComplete(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const std::int32_t id = checkSlotId(state, 1);
    lua_pushboolean(state, s_saveSystem == nullptr || s_saveSystem->isComplete(id));
    return 1;
}

} // extern "C"

namespace dwen::lua {

// Uses getOrCreateClass, so functions already on an existing "CRC64" table are kept.
void registerCrc64Module(lua_State* state) {
    const LuaValue crc64Class = getOrCreateClass(state, "CRC64");
    setFunction(crc64Class, "hash", lua_CRC64_hash);
}

// Adds nine functions to the "Save" table, replacing any earlier field with the same name.
void registerSaveModule(lua_State* state) {
    const LuaValue save = getOrCreateClass(state, "Save");
    setFunction(save, "create", lua_Save_create);
    setFunction(save, "release", lua_Save_release);
    setFunction(save, "read", lua_Save_read);
    setFunction(save, "write", lua_Save_write);
    setFunction(save, "remove", lua_Save_remove);
    setFunction(save, "generateFileName", lua_Save_generateFileName);
    setFunction(save, "exist", lua_Save_exist);
    setFunction(save, "isIdle", lua_Save_isIdle);
    setFunction(save, "isComplete", lua_Save_isComplete);
}

} // namespace dwen::lua
