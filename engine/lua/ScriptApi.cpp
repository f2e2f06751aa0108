/*
 * Sets up the Lua-facing engine API. registerScriptApi runs the fixed kScriptApi rows in array
 * order, and each row fills globals in the state. The class helpers make global tables whose
 * "__index" is the table itself, so an instance whose metatable is the class finds the class's
 * functions. getOrCreateClass lets several rows add to one class without clearing what earlier
 * rows stored, whereas newClass replaces any global with that name. scriptApiTable exposes the
 * same rows so their order can be checked.
 */
#include "engine/lua/ScriptApi.h"

#include "engine/lua/AnimatorBindings.h"
#include "engine/lua/ApplicationBindings.h"
#include "engine/lua/CameraBindings.h"
#include "engine/lua/ClickableBindings.h"
#include "engine/lua/FileUtilsBindings.h"
#include "engine/lua/GlobalFunctions.h"
#include "engine/lua/InputBindings.h"
#include "engine/lua/JsonLua.h"
#include "engine/lua/LabelBindings.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ResourceMethods.h"
#include "engine/lua/SaveBindings.h"
#include "engine/lua/SoundBindings.h"
#include "engine/lua/ScriptConstants.h"
#include "engine/lua/TextVariableBindings.h"
#include "engine/lua/WorldNodeBindings.h"

namespace dwen::lua {

namespace {

// Rows in the order they run; the steps must not decrease (checked in the tests).
constexpr ScriptApiRegistration kScriptApi[] = {
    {ScriptApiStep::ScriptObjectClasses, "script-object classes", registerScriptObjectClasses},
    {ScriptApiStep::ResourceClasses, "resource classes", registerResourceClasses},
    {ScriptApiStep::Constants, "constants", registerScriptConstants},
    {ScriptApiStep::GlobalFunctions, "global functions", registerGlobalFunctions},
    {ScriptApiStep::GlobalFunctions, "CRC64", registerCrc64Module},
    {ScriptApiStep::GlobalFunctions, "sound engine", registerSoundEngineFunctions},
    {ScriptApiStep::GlobalFunctions, "Application", registerApplicationModule},
    {ScriptApiStep::ClassMethods, "Resource", registerResourceModule},
    {ScriptApiStep::ClassMethods, "resource methods", registerResourceMethods},
    {ScriptApiStep::ClassMethods, "Object", registerObjectMethods},
    {ScriptApiStep::ClassMethods, "Component", registerComponentMethods},
    {ScriptApiStep::ClassMethods, "WorldNode", registerWorldNodeMethods},
    {ScriptApiStep::ClassMethods, "WorldNode hierarchy", registerWorldNodeHierarchy},
    {ScriptApiStep::ClassMethods, "TextVariable", registerTextVariableModule},
    {ScriptApiStep::ClassMethods, "VisualComponent", registerVisualComponentMethods},
    {ScriptApiStep::ClassMethods, "LabelComponent", registerLabelComponentMethods},
    {ScriptApiStep::ClassMethods, "CameraComponent", registerCameraComponentMethods},
    {ScriptApiStep::ClassMethods, "ClickableComponent", registerClickableComponentMethods},
    {ScriptApiStep::ClassMethods, "Animator, Scene and SceneAnimation", registerAnimatorBindings},
    {ScriptApiStep::ClassMethods, "SoundComponent", registerSoundComponentMethods},
    {ScriptApiStep::LateClassMethods, "late resource methods", registerLateResourceMethods},
    {ScriptApiStep::LateClassMethods, "Localization", registerLocalizationModule},
    {ScriptApiStep::LateClassMethods, "FileUtils", registerFileUtilsModule},
    {ScriptApiStep::LateClassMethods, "Save", registerSaveModule},
    {ScriptApiStep::LateClassMethods, "Input", registerInputModule},
    {ScriptApiStep::LateClassMethods, "Application exit handler", registerApplicationExitHandler},
};

} // namespace

LuaValue newClass(lua_State* state, const char* name) {
    LuaValue table = LuaValue::newTable(state);
    table.setField("__index", table);
    setGlobal(state, name, table);
    return table;
}

// The engine type is stored as a double under "__baseObjectType".
LuaValue newObjectClass(lua_State* state, const char* name, BASE_OBJECT_TYPE type) {
    LuaValue table = newClass(state, name);
    table.setField("__baseObjectType", LuaValue::fromNumber(static_cast<double>(type)));
    return table;
}

// Any non-nil global is returned as is, even one that is not a table.
LuaValue getOrCreateClass(lua_State* state, const char* name) {
    LuaValue existing = LuaValue::fromGlobal(state, name);
    if (!existing.isNil()) {
        return existing;
    }
    return newClass(state, name);
}

// Overwrites any existing field with that name.
void setFunction(const LuaValue& classTable, const char* name, lua_CFunction function) {
    classTable.setField(name, LuaValue::fromFunction(classTable.state(), function));
}

// Rows run strictly in array order. A later row that asks getOrCreateClass for a name an earlier
// row created adds to that table.
void registerScriptApi(lua_State* state) {
    for (const ScriptApiRegistration& registration : kScriptApi) {
        registration.registerInto(state);
    }
}

// The count is derived from the array's size (26 rows), so adding a row needs no other change.
// count must not be null.
const ScriptApiRegistration* scriptApiTable(std::size_t* count) {
    *count = sizeof kScriptApi / sizeof kScriptApi[0];
    return kScriptApi;
}

} // namespace dwen::lua
