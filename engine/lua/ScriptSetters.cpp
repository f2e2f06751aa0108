/*
 * Turns animated property values into Lua values and delivers them to a script object's table,
 * either as a field store or as a call of the method with the property's name. toLuaValue picks
 * the conversion for each type at compile time, and kWritesNothing marks the same remaining types
 * so their setters compile to empty bodies. Both stores go through LuaValue's protected calls, so
 * Lua errors do not escape. The macro instantiates both setters for each of the eleven property
 * types.
 */
#include "engine/lua/ScriptSetters.h"

#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/scene/BaseScriptObject.h"

#include <type_traits>

namespace dwen {

namespace {

// Null when there is no runner or no open state; string and resource values then become nil.
lua_State* scriptState() { return g_scriptRunner != nullptr ? g_scriptRunner->state : nullptr; }

// The Lua form of one animated value; nil for the vector types (which write nothing).
template <class T> LuaValue toLuaValue(const T& value, bool integerThroughFloat) {
    // integerThroughFloat rounds an int through float first. For example, 16777217 becomes
    // 16777216, because float keeps only 24 significant bits.
    if constexpr (std::is_same_v<T, bool>) {
        return LuaValue::fromBoolean(value);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return integerThroughFloat ? LuaValue::fromNumber(static_cast<double>(static_cast<float>(value)))
                                   : LuaValue::fromNumber(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, float>) {
        return LuaValue::fromNumber(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, Identifier>) {
        lua_State* state = scriptState();
        return state != nullptr ? LuaValue::fromString(state, value.getString()) : LuaValue();
    } else if constexpr (std::is_same_v<T, ResourceValue>) {
        lua_State* state = scriptState();
        // A null resource becomes nil rather than an empty handle.
        return state != nullptr && value.get() != nullptr ? lua::pushResourceHandle(state, value) : LuaValue();
    } else {
        return LuaValue();
    }
}

// Must stay the exact complement of the branches in toLuaValue; a type listed there but not here
// would write nil.
template <class T> constexpr bool kWritesNothing = !std::is_same_v<T, bool> && !std::is_same_v<T, std::int32_t> &&
                                                   !std::is_same_v<T, float> && !std::is_same_v<T, Identifier> &&
                                                   !std::is_same_v<T, ResourceValue>;

} // namespace

// Look-up and setter in one protected call: an error raised by either is dropped.
void callScriptSetter(BaseScriptObject* object, const char* method, const LuaValue& value) {
    if (object == nullptr) {
        return;
    }
    // Pushes the single argument after the table and reports one argument; the LuaValue arrives
    // through the untyped pointer.
    const auto pushValue = [](lua_State* state, const void* pushed) {
        static_cast<const LuaValue*>(pushed)->push(state);
        return 1;
    };
    object->luaValue().callOwnFunction(method, pushValue, &value);
}

// The store in a protected call: an error raised by the class's "__newindex" is dropped like a setter's.
template <class T> void scriptPropertySetter(BaseScriptObject* target, const void* value, Identifier property) {
    if constexpr (!kWritesNothing<T>) {
        // Only a table can take the field; any other script value leaves the store undone.
        if (target->luaValue().type() != LuaValue::Table) {
            return;
        }
        // The field form uses the float route for ints; the method form below passes them exactly.
        target->luaValue().setFieldProtected(property.getString(), toLuaValue(*static_cast<const T*>(value), true));
    }
}

template <class T> void scriptMethodSetter(BaseScriptObject* target, const void* value, Identifier property) {
    if constexpr (!kWritesNothing<T>) {
        callScriptSetter(target, property.getString(), toLuaValue(*static_cast<const T*>(value), false));
    }
}

// Explicit instantiations for every property type; the vector types produce setters that do
// nothing.
#define DWEN_SCRIPT_SETTERS(T)                                                                             \
    template void scriptPropertySetter<T>(BaseScriptObject*, const void*, Identifier);                     \
    template void scriptMethodSetter<T>(BaseScriptObject*, const void*, Identifier);

DWEN_SCRIPT_SETTERS(bool)
DWEN_SCRIPT_SETTERS(std::int32_t)
DWEN_SCRIPT_SETTERS(Int2)
DWEN_SCRIPT_SETTERS(Int3)
DWEN_SCRIPT_SETTERS(Int4)
DWEN_SCRIPT_SETTERS(float)
DWEN_SCRIPT_SETTERS(Float2)
DWEN_SCRIPT_SETTERS(Float3)
DWEN_SCRIPT_SETTERS(Float4)
DWEN_SCRIPT_SETTERS(Identifier)
DWEN_SCRIPT_SETTERS(ResourceValue)

#undef DWEN_SCRIPT_SETTERS

} // namespace dwen
