/*
 * Creates a component of a kind from a LuaValue. A table value becomes its bound script table, and
 * nil falls back to the kind's class name. Any other type of value, or a failed creation, gives
 * null.
 */
#include "engine/lua/ComponentCreation.h"

#include "engine/scene/Component.h"
#include "engine/scene/FactoryRegistry.h"

namespace dwen::lua {

Component* createComponentForScript(COMPONENT_TYPE kind, const LuaValue& value) {
    if (value.type() != LuaValue::Nil && value.type() != LuaValue::Table) {
        return nullptr;
    }
    Component* component = createComponent(kind);
    if (component == nullptr) {
        return nullptr;
    }
    if (value.type() == LuaValue::Table) {
        component->bindScriptTable(value);
    } else if (const char* className = componentTypeName(kind)) {
        component->bindScriptClass(className);
    }
    return component;
}

} // namespace dwen::lua
