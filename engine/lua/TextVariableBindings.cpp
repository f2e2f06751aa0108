// The "TextVariable" table: the global text variables every label's text can refer to.
#include "engine/lua/TextVariableBindings.h"

#include "engine/lua/LuaArguments.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"

namespace dwen::lua {

namespace {

// Checks the argument count before anything else, then reads the light-userdata upvalue stored by
// registerTextVariableModule. luaL_error does not return, so callers only ever get a non-null
// table.
TextVariables* variables(lua_State* state, int count) {
    checkArgumentCount(state, count);
    auto* table = static_cast<TextVariables*>(getUpvalueUserdata(state));
    if (table == nullptr) {
        luaL_error(state, "Lua object pointer is NULL!");
    }
    return table;
}

// The value, or nil for the missing kind (a name never set included).
int getVariable(lua_State* state) {
    TextVariables* table = variables(state, 1);
    const TextVariableValue& value = table->getVariable(toString(state, 1));
    // A name that was never set comes back as the missing kind, so the default branch pushes nil
    // for it. Every branch leaves exactly one value on the stack.
    switch (value.kind) {
    case TextVariableValue::Integer:
        lua_pushinteger(state, value.integer);
        return 1;
    case TextVariableValue::Number:
        lua_pushnumber(state, value.number);
        return 1;
    case TextVariableValue::Text:
        // The explicit length keeps embedded zero bytes, so the text comes back exactly as it was
        // stored.
        lua_pushlstring(state, value.string.data(), value.string.size());
        return 1;
    case TextVariableValue::ResourceValue:
        // Returns whatever count pushResource reports instead of a fixed 1.
        return pushResource(state, value.resource);
    default:
        lua_pushnil(state);
        return 1;
    }
}

// Stores whatever toTextVariableValue makes of argument 2. Passing nil or a boolean therefore
// stores the missing kind, and a Lua integer is stored as a float Number, not as an Integer.
int setVariable(lua_State* state) {
    TextVariables* table = variables(state, 2);
    const String name = toString(state, 1);
    table->setVariable(name, toTextVariableValue(state, 2));
    return 0;
}

int setIntVariable(lua_State* state) {
    TextVariables* table = variables(state, 2);
    const String name = toString(state, 1);
    // luaL_checkinteger raises for anything not convertible to an integer. The narrowing to 32
    // bits happens here, before the value reaches the table.
    const auto value = static_cast<std::int32_t>(luaL_checkinteger(state, 2));
    table->setVariable(name, TextVariableValue::fromInteger(value));
    return 0;
}

} // namespace

TextVariableValue toTextVariableValue(lua_State* state, int index) {
    // Starts as the default value, which stays in place for every type the switch does not handle.
    TextVariableValue value;
    switch (lua_type(state, index)) {
    // lua_type reports the stored type, so a numeric string such as "12" stays Text and does not
    // become a Number.
    case LUA_TSTRING: {
        std::size_t length = 0;
        // Reading with the length keeps embedded zero bytes in the stored text.
        const char* text = lua_tolstring(state, index, &length);
        value.kind = TextVariableValue::Text;
        value.string.assign(text, length);
        break;
    }
    // Only full userdata reaches this case; light userdata has its own type tag and falls through
    // to the default.
    case LUA_TUSERDATA:
        value = TextVariableValue::fromResource(checkResourceOfKind(state, index, ResourceKind::SpriteResource));
        break;
    case LUA_TNUMBER:
        value = TextVariableValue::fromNumber(static_cast<float>(lua_tonumber(state, index)));
        break;
    // nil, booleans, tables, functions, threads and light userdata all leave the default
    // missing-kind value.
    default:
        break;
    }
    return value;
}

// g_textVariables is read once, here. A state registered while it is null keeps an empty upvalue,
// and later calls on that state raise the error from variables().
void registerTextVariableModule(lua_State* state) {
    const LuaValue table = getOrCreateClass(state, "TextVariable");
    const LuaValue variables =
        g_textVariables != nullptr ? LuaValue::fromLightUserdata(g_textVariables) : LuaValue();
    table.setField("getVariable", LuaValue::fromClosure(state, getVariable, variables));
    table.setField("setVariable", LuaValue::fromClosure(state, setVariable, variables));
    table.setField("setIntVariable", LuaValue::fromClosure(state, setIntVariable, variables));
}

} // namespace dwen::lua
