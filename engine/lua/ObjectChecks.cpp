/*
 * Turns Lua arguments into engine script objects and back. An argument may be a light userdata
 * address or a table whose raw "_ptr" field holds one. The address counts only if the script
 * object registry lists it live, and the object's kind must match the requested type. The push
 * helpers give each object's own Lua value, or nil.
 */
#include "engine/lua/ObjectChecks.h"

#include "engine/lua/LuaArguments.h"
#include "engine/lua/ScriptObjectRegistry.h"

namespace dwen::lua {

BaseScriptObject* checkObjectOfType(lua_State* state, BASE_OBJECT_TYPE type, int index) {
    void* address = nullptr;
    const int luaType = lua_type(state, index);
    switch (luaType) {
    case LUA_TLIGHTUSERDATA:
        address = lua_touserdata(state, index);
        break;
    case LUA_TTABLE:
        lua_pushstring(state, "_ptr");
        // Pushing the key shifts relative indices down by one, so -1 is read as -2; positive
        // indices stay put.
        lua_rawget(state, index > 0 ? index : index - 1);
        // A table without a light-userdata "_ptr" leaves the address null.
        if (lua_type(state, -1) == LUA_TLIGHTUSERDATA) {
            address = lua_touserdata(state, -1);
        }
        lua_pop(state, 1);
        break;
    case LUA_TNIL:
        // Nil is accepted without error and gives null, leaving the decision to requireObject.
        return nullptr;
    default:
        luaL_error(state, "invalid type, expected lightuserdata, got %s", typeName(luaType));
        return nullptr;
    }
    // Only addresses of live objects are dereferenced: markers, device constants and stale pointers of
    // destroyed objects all read as null.
    if (address == nullptr || g_scriptObjectRegistry == nullptr || !g_scriptObjectRegistry->isLive(address)) {
        return nullptr;
    }
    auto* object = static_cast<BaseScriptObject*>(address);
    if (!object->isKindOf(type)) {
        luaL_error(state, "invalid object type, expected %s, got %s", baseObjectTypeName(type),
                   baseObjectTypeName(object->getType()));
    }
    return object;
}

BaseScriptObject* checkScriptObject(lua_State* state, int index) {
    return checkObjectOfType(state, BASE_OBJECT_TYPE::BASE_SCRIPT_OBJECT, index);
}

BaseScriptObject* checkWorldNode(lua_State* state, int index) {
    return checkObjectOfType(state, BASE_OBJECT_TYPE::WORLD_NODE, index);
}

BaseScriptObject* checkComponent(lua_State* state, int index) {
    return checkObjectOfType(state, BASE_OBJECT_TYPE::COMPONENT, index);
}

BaseScriptObject* requireObject(lua_State* state, BaseScriptObject* object) {
    if (object == nullptr) {
        // luaL_error does not return, so a null is never passed on.
        luaL_error(state, "Lua object pointer is NULL!");
    }
    return object;
}

int pushObject(lua_State* state, const BaseScriptObject* object) {
    if (object == nullptr) {
        lua_pushnil(state);
    } else {
        object->luaValue().push(state);
    }
    return 1;
}

int pushObjectArray(lua_State* state, const BaseScriptObject* const* objects, std::size_t count) {
    lua_createtable(state, static_cast<int>(count), 0);
    for (std::size_t i = 0; i < count; ++i) {
        // A null entry stores nil, leaving that index empty in the table.
        pushObject(state, objects[i]);
        lua_rawseti(state, -2, static_cast<int>(i + 1));
    }
    return 1;
}

} // namespace dwen::lua
