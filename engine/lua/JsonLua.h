#pragma once

#include "engine/lua/LuaValue.h"
#include "engine/resources/json/Json.h"
#include "engine/scene/Containers.h"

#include <cstddef>
#include <lua.hpp>

namespace dwen::json {

// The addresses behind JSON_NULL and JSON_EMPTY_ARRAY.
void* nullMarker();
void* emptyArrayMarker();

// Nesting deeper than this is written as null by the encoder and refused (nil) by the decoder, so neither
// can run out of stack; a table met again inside itself is written as null too.
inline constexpr int kMaxDepth = 200;

// Appends the JSON text of the value: no blanks; numbers "%.17g"; NaN and infinities as the strings
// "NaN", "-Inf", "+Inf"; a table is an array when its keys are exactly 1 to n, else an object of its
// string keys.
void encodeLuaValue(String& out, const LuaValue& value);
// Appends a string literal; code points below 0x20 escaped, the rest re-encoded as UTF-8 (stray bytes as
// their Latin-1 code points). Never reads past length.
void escapeString(String& out, const char* bytes, std::size_t length);
// Pushes the Lua value of a parsed value (null as JSON_NULL); false (nothing pushed) past kMaxDepth.
bool decodeToLua(lua_State* state, ValueRef value);

} // namespace dwen::json

namespace dwen::lua {

// Step 4: the globals jsonDecode and jsonEncode.
void registerJsonFunctions(lua_State* state);

} // namespace dwen::lua

extern "C" {
int lua_global_jsonEncode(lua_State* state);
int lua_global_jsonDecode(lua_State* state);
}
