#pragma once

#include "engine/scene/Component.h"

#include <lua.hpp>

namespace dwen::lua {

// The create functions of the component classes: a component of the kind with its table, bound to the
// table at `index` as its class, or to the kind's global class when that argument is nil or absent. Null
// (nothing made) for any other argument or when the component cannot be made.
Component* createComponentForScript(lua_State* state, COMPONENT_TYPE kind, int index);
// A component of the kind bound to the kind's global class, attached to no node; null for a kind without a
// factory or when the component cannot be made.
Component* createComponentOfKind(COMPONENT_TYPE kind);
// The body of every component class's create function: the new component's table, or nil.
int pushCreatedComponent(lua_State* state, COMPONENT_TYPE kind);

} // namespace dwen::lua
