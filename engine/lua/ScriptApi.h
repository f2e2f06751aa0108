#pragma once

#include "engine/lua/LuaValue.h"
#include "engine/scene/BaseObject.h"

#include <cstddef>
#include <lua.hpp>

namespace dwen::lua {

// A global table whose "__index" is itself; an existing global of the name is replaced.
LuaValue newClass(lua_State* state, const char* name);
// newClass with "__baseObjectType" = type.
LuaValue newObjectClass(lua_State* state, const char* name, BASE_OBJECT_TYPE type);
// The global of that name unless it is nil, else a new class.
LuaValue getOrCreateClass(lua_State* state, const char* name);
// Stores a C function into a class table under a name.
void setFunction(const LuaValue& classTable, const char* name, lua_CFunction function);

// The registration steps in their fixed order; each binding unit adds its rows to the table in
// ScriptApi.cpp at its step, and later rows of a step run after earlier ones.
enum class ScriptApiStep {
    ScriptObjectClasses = 1,
    ResourceClasses = 2,
    Constants = 3,
    GlobalFunctions = 4,
    ModuleFunctions = 5,
    ClassMethods = 6,
    LateClassMethods = 7,
};

struct ScriptApiRegistration {
    ScriptApiStep step;
    const char* what;
    void (*registerInto)(lua_State* state);
};

// The registration rows in order (for checks of the order).
const ScriptApiRegistration* scriptApiTable(std::size_t* count);

// Fills a fresh state with the engine's classes, constants and functions; once per state.
void registerScriptApi(lua_State* state);

// Step 1: "Object" and the fifteen script-object classes with their metatables.
void registerScriptObjectClasses(lua_State* state);
// The script-object class of an engine type ("SpriteComponent" for SPRITE_COMPONENT); null for types
// without one.
const char* objectClassName(BASE_OBJECT_TYPE type);
// Step 6: Object.isInstanceOf and Object.getType.
void registerObjectMethods(lua_State* state);
// Step 6: the Component methods.
void registerComponentMethods(lua_State* state);
// Step 6: Scene.instantiate.
void registerSceneModule(lua_State* state);
// Step 7: the "Localization" closures over the localization service.
void registerLocalizationModule(lua_State* state);

} // namespace dwen::lua

extern "C" {
int lua_Object_isInstanceOf(lua_State* state);
int lua_Object_getType(lua_State* state);
int lua_Component_getTypeName(lua_State* state);
int lua_Component_getNode(lua_State* state);
int lua_Component_setEnabled(lua_State* state);
int lua_Component_enable(lua_State* state);
int lua_Component_disable(lua_State* state);
int lua_Component_isEnabled(lua_State* state);
int lua_Component_isSelfEnabled(lua_State* state);
int lua_Component_isActive(lua_State* state);
int lua_Scene_instantiate(lua_State* state);
int lua_Localization_getLocale(lua_State* state);
int lua_Localization_setLocale(lua_State* state);
int lua_Localization_getUserLocale(lua_State* state);
int lua_Localization_useUserLocale(lua_State* state);
int lua_Localization_reloadStrings(lua_State* state);
int lua_Localization_getText(lua_State* state);
}
