// The script side of BaseScriptObject: its table, its class binding, start and stop.
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/scene/BaseScriptObject.h"

namespace dwen {

namespace {

// "_ptr" is written and cleared raw, so a class's "__newindex" never sees it.
void setPointerField(const LuaValue& table, void* pointer) {
    lua_State* state = table.state();
    table.push(state);
    lua_pushstring(state, "_ptr");
    if (pointer != nullptr) {
        lua_pushlightuserdata(state, pointer);
    } else {
        lua_pushnil(state);
    }
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

} // namespace

BaseScriptObject::~BaseScriptObject() {
    if (g_scriptObjectRegistry != nullptr) {
        g_scriptObjectRegistry->unbind(this);
        g_scriptObjectRegistry->removeLive(this);
    }
}

zund::Result BaseScriptObject::createScriptObject() {
    if (g_scriptRunner == nullptr || g_scriptRunner->state == nullptr || g_scriptObjectRegistry == nullptr ||
        luaValue_.type() == LuaValue::Table) {
        return 0;
    }
    luaValue_ = LuaValue::newTable(g_scriptRunner->state, 0, 1);
    setPointerField(luaValue_, this);
    g_scriptObjectRegistry->addLive(this);
    return 0;
}

zund::Result BaseScriptObject::destroyScriptObject() {
    if (luaValue_.type() != LuaValue::Table) {
        return 0;
    }
    if (g_scriptObjectRegistry != nullptr) {
        g_scriptObjectRegistry->unbind(this);
        g_scriptObjectRegistry->removeLive(this);
    }
    // A table that scripts still hold no longer names the object.
    setPointerField(luaValue_, nullptr);
    luaValue_ = s_nilLuaValue;
    return 0;
}

// A raising look-up counts as a hook error like a raising body: both leave the hook successful.
zund::Result BaseScriptObject::start() {
    luaValue_.callOwnFunction("start");
    return 0;
}

zund::Result BaseScriptObject::stop() {
    luaValue_.callOwnFunction("stop");
    return 0;
}

void BaseScriptObject::bindScriptTable(const LuaValue& classTable) {
    if (luaValue_.type() != LuaValue::Table || classTable.type() != LuaValue::Table ||
        g_scriptObjectRegistry == nullptr) {
        return;
    }
    luaValue_.setMetatable(classTable);
    g_scriptObjectRegistry->bind(this, classTable.toPointer());
}

zund::Result BaseScriptObject::bindScriptClass(const char* className) {
    lua_State* state = luaValue_.state();
    if (state == nullptr) {
        return kResultNoScriptClass;
    }
    const LuaValue classTable = LuaValue::fromGlobal(state, className);
    if (classTable.type() != LuaValue::Table) {
        return kResultNoScriptClass;
    }
    bindScriptTable(classTable);
    return 0;
}

} // namespace dwen
