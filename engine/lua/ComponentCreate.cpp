#include "engine/lua/ComponentCreate.h"

#include "engine/scene/FactoryRegistry.h"

namespace dwen::lua {

Component* createComponentForScript(lua_State* state, COMPONENT_TYPE kind, int index) {
    const int type = lua_type(state, index);
    if (type != LUA_TNIL && type != LUA_TNONE && type != LUA_TTABLE) {
        return nullptr;
    }
    Component* component = createComponent(kind);
    if (component == nullptr) {
        return nullptr;
    }
    if (type == LUA_TTABLE) {
        component->bindScriptTable(LuaValue::fromStack(state, index));
    } else if (const char* className = componentTypeName(kind)) {
        component->bindScriptClass(className);
    }
    return component;
}

} // namespace dwen::lua
