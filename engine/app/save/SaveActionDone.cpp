/*
 * Delivers a finished save request to Lua. The user value is taken as the id of a script object.
 * If that object's value is a table, its onSaveActionDone is called with the slot id, the result,
 * the data and the length. Without a registry, without the object, or with a non-table value, the
 * outcome is dropped.
 */
#include "engine/app/save/SaveSystem.h"

#include "engine/lua/LuaValue.h"
#include "engine/lua/ScriptObjectRegistry.h"

namespace dwen {

namespace {

struct SaveActionArguments {
    std::int32_t slotId;
    zund::Result result;
    const char* data;
    std::uint32_t length;
};

// (slot id, result, data, length) after the requester's table.
int pushSaveActionArguments(lua_State* state, const void* context) {
    // The context is the SaveActionArguments on onActionDone's stack, so it is valid only during
    // that call.
    const auto* arguments = static_cast<const SaveActionArguments*>(context);
    lua_pushinteger(state, arguments->slotId);
    lua_pushnumber(state, static_cast<lua_Number>(arguments->result));
    // With null data the handler still gets a string, the empty one, and the length is pushed as
    // given.
    if (arguments->data != nullptr) {
        lua_pushlstring(state, arguments->data, arguments->length);
    } else {
        lua_pushliteral(state, "");
    }
    lua_pushnumber(state, static_cast<lua_Number>(arguments->length));
    return 4;
}

} // namespace

void SaveSystem::onActionDone(std::int32_t slotId, SaveAction, zund::Result result, std::int32_t userValue,
                              const char* data, std::uint32_t length) {
    if (g_scriptObjectRegistry == nullptr) {
        return;
    }
    const BaseScriptObject* object = g_scriptObjectRegistry->findById(userValue);
    if (object == nullptr || object->luaValue().type() != LuaValue::Table) {
        return;
    }
    // Look-up and handler in one protected call: an error raised by either is dropped.
    const SaveActionArguments arguments{slotId, result, data, length};
    object->luaValue().callOwnFunction("onSaveActionDone", pushSaveActionArguments, &arguments);
}

} // namespace dwen
