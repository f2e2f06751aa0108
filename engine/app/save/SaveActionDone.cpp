#include "engine/app/save/SaveSystem.h"

#include "engine/lua/LuaValue.h"
#include "engine/lua/ScriptObjectRegistry.h"

namespace dwen {

void SaveSystem::onActionDone(std::int32_t slotId, SaveAction, zund::Result result, std::int32_t userValue,
                              const char* data, std::uint32_t length) {
    if (g_scriptObjectRegistry == nullptr) {
        return;
    }
    const BaseScriptObject* object = g_scriptObjectRegistry->findById(userValue);
    if (object == nullptr || object->luaValue().type() != LuaValue::Table) {
        return;
    }
    const LuaValue& table = object->luaValue();
    const LuaValue method = table.getField("onSaveActionDone");
    if (method.type() != LuaValue::Function) {
        return;
    }
    lua_State* state = table.state();
    lua_rawgeti(state, LUA_REGISTRYINDEX, lua::tracebackHandlerRef);
    const int handler = lua_gettop(state);
    method.push(state);
    table.push(state);
    lua_pushinteger(state, slotId);
    lua_pushnumber(state, static_cast<lua_Number>(result));
    lua_pushlstring(state, data != nullptr ? data : "", length);
    lua_pushnumber(state, static_cast<lua_Number>(length));
    // An error raised by the handler is caught and dropped.
    if (lua_pcall(state, 5, 0, handler) != 0) {
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
}

} // namespace dwen
