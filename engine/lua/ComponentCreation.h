#pragma once

#include "engine/lua/LuaValue.h"
#include "engine/scene/ComponentType.h"

namespace dwen {
class Component;
}

namespace dwen::lua {

// The create function of every component class: a component of the kind with its table, bound to the
// given class table, or to the kind's own class for nil. Null for any other value or when creation fails.
Component* createComponentForScript(COMPONENT_TYPE kind, const LuaValue& value);

} // namespace dwen::lua
