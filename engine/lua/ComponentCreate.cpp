/*
 * Builds components for scripts, binding each new one either to a table the script passed or to
 * the global class named for its kind. createComponentForScript checks the argument's type and
 * picks the path. createComponentOfKind does the class-name binding. pushCreatedComponent runs
 * both for a create function whose argument sits at stack index 1.
 */
#include "engine/lua/ComponentCreate.h"

#include "engine/lua/ObjectChecks.h"
#include "engine/scene/FactoryRegistry.h"

namespace dwen::lua {

Component* createComponentForScript(lua_State* state, COMPONENT_TYPE kind, int index) {
    const int type = lua_type(state, index);
    // Any other argument type returns null before anything is allocated.
    if (type != LUA_TNIL && type != LUA_TNONE && type != LUA_TTABLE) {
        return nullptr;
    }
    // Both nil and an absent argument fall back to the kind's class name.
    if (type != LUA_TTABLE) {
        return createComponentOfKind(kind);
    }
    Component* component = createComponent(kind);
    if (component != nullptr) {
        component->bindScriptTable(LuaValue::fromStack(state, index));
    }
    return component;
}

Component* createComponentOfKind(COMPONENT_TYPE kind) {
    Component* component = createComponent(kind);
    if (component != nullptr) {
        if (const char* className = componentTypeName(kind)) {
            component->bindScriptClass(className);
        }
    }
    return component;
}

int pushCreatedComponent(lua_State* state, COMPONENT_TYPE kind) {
    return pushObject(state, createComponentForScript(state, kind, 1));
}

} // namespace dwen::lua
