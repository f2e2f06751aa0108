// Lua class ScriptComponent: only its create function; the behaviour comes from the script class.
#include "engine/lua/ScriptComponentBindings.h"

#include "engine/lua/ComponentCreate.h"
#include "engine/lua/ScriptApi.h"

namespace dwen::lua {

void registerScriptComponentMethods(lua_State* state) {
    setFunction(getOrCreateClass(state, "ScriptComponent"), "create", lua_ScriptComponent_create);
}

} // namespace dwen::lua

extern "C" int lua_ScriptComponent_create(lua_State* state) {
    return dwen::lua::pushCreatedComponent(state, dwen::COMPONENT_TYPE_SCRIPT);
}
