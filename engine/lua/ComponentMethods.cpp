// Lua class Component: kind name, node, and the enabled / active switches.
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/scene/Component.h"
#include "engine/scene/WorldNode.h"

namespace dwen::lua {

namespace {

// Checks the exact argument count, then that argument 1 is a Component, and passes the result
// through requireObject. Callers dereference it with no null check.
Component* selfComponent(lua_State* state, int argumentCount) {
    checkArgumentCount(state, argumentCount);
    return static_cast<Component*>(requireObject(state, checkComponent(state, 1)));
}

} // namespace

// Sets eight methods on the Component class table, which getOrCreateClass supplies whether or not
// it already exists.
void registerComponentMethods(lua_State* state) {
    const LuaValue component = getOrCreateClass(state, "Component");
    setFunction(component, "getTypeName", lua_Component_getTypeName);
    setFunction(component, "getNode", lua_Component_getNode);
    setFunction(component, "setEnabled", lua_Component_setEnabled);
    setFunction(component, "enable", lua_Component_enable);
    setFunction(component, "disable", lua_Component_disable);
    setFunction(component, "isEnabled", lua_Component_isEnabled);
    setFunction(component, "isSelfEnabled", lua_Component_isSelfEnabled);
    setFunction(component, "isActive", lua_Component_isActive);
}

} // namespace dwen::lua

using dwen::lua::selfComponent;

// When componentTypeName has no name for this kind, the script receives nil rather than an empty
// string.
extern "C" int lua_Component_getTypeName(lua_State* state) {
    const char* name = dwen::componentTypeName(selfComponent(state, 1)->kind());
    if (name != nullptr) {
        lua_pushstring(state, name);
    } else {
        lua_pushnil(state);
    }
    return 1;
}

// A component on no node gives a null node here, and pushObject pushes nil for null, as it does
// for a failed creation.
extern "C" int lua_Component_getNode(lua_State* state) {
    return dwen::lua::pushObject(state, selfComponent(state, 1)->node());
}

extern "C" int lua_Component_setEnabled(lua_State* state) {
    dwen::Component* component = selfComponent(state, 2);
    component->setEnabled(dwen::lua::checkBoolean(state, 2));
    return 0;
}

extern "C" int lua_Component_enable(lua_State* state) {
    selfComponent(state, 1)->enable();
    return 0;
}

extern "C" int lua_Component_disable(lua_State* state) {
    selfComponent(state, 1)->disable();
    return 0;
}

// The script names map onto different C++ calls: isEnabled reads isActive and isActive reads
// isRunning. Only isSelfEnabled maps to its namesake.
extern "C" int lua_Component_isEnabled(lua_State* state) {
    lua_pushboolean(state, selfComponent(state, 1)->isActive());
    return 1;
}

extern "C" int lua_Component_isSelfEnabled(lua_State* state) {
    lua_pushboolean(state, selfComponent(state, 1)->isSelfEnabled());
    return 1;
}

extern "C" int lua_Component_isActive(lua_State* state) {
    lua_pushboolean(state, selfComponent(state, 1)->isRunning());
    return 1;
}
