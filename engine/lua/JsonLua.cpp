/*
 * Converts between Lua values and JSON text. Encoding recurses over the Lua stack through
 * encodeTop and encodeTable, appending to a String. Decoding walks a parsed Document tree through
 * decodeAt and decodeContainer, pushing Lua values. Two static bytes supply distinct addresses
 * used as light-userdata markers for JSON null and for an empty array; the empty-array marker
 * exists because an empty Lua table encodes as {}. Both directions stop at kMaxDepth and check for
 * Lua stack room at each level. jsonEncode and jsonDecode expose this as Lua globals.
 */
#include "engine/lua/JsonLua.h"

#include "engine/lua/LuaArguments.h"
#include "engine/resources/text/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace dwen::json {

namespace {

// Only the addresses of these two objects are used; as separate objects they compare unequal as
// pointers.
const char s_nullMarker = 0;
const char s_emptyArrayMarker = 0;

// For example, 0xE9 becomes 0xC3 0xA9: 0xC0 | (233 >> 6) gives 0xC3, and 0x80 | (233 & 0x3F) gives
// 0xA9. Four-byte forms keep only the low 21 bits.
void appendUtf8(String& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18 & 0x07)));
        out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// JSON has no number form for NaN or infinity, so those become strings. %.17g keeps enough digits
// for a double to read back unchanged, so 0.1 prints as 0.10000000000000001 and 3 prints as 3.
void encodeNumber(String& out, double number) {
    if (std::isnan(number)) {
        out += "\"NaN\"";
    } else if (std::isinf(number)) {
        out += number < 0 ? "\"-Inf\"" : "\"+Inf\"";
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", number);
        out += text;
    }
}

// The value at the top of the stack; the tables on the way down are listed in `path`.
void encodeTop(lua_State* state, String& out, Vector<const void*>& path);

void encodeTable(lua_State* state, String& out, Vector<const void*>& path) {
    // The absolute index stays valid while keys, values and children are pushed above it. The
    // table's pointer identifies it for cycle detection. path holds only the tables on the current
    // chain and is popped at the end, so a table reached twice through separate branches is
    // written out in full both times.
    const int table = lua_gettop(state);
    const void* identity = lua_topointer(state, table);
    if (static_cast<int>(path.size()) >= kMaxDepth ||
        std::find(path.begin(), path.end(), identity) != path.end() || !lua_checkstack(state, 4)) {
        out += "null";
        return;
    }
    path.push_back(identity);
    // Keys exactly 1 to n make an array.
    bool integral = true;
    double smallest = 0.0;
    double largest = 0.0;
    double count = 0.0;
    lua_pushnil(state);
    while (lua_next(state, table) != 0) {
        // The first pass only inspects keys. Popping the value leaves the key on the stack for
        // lua_next. On a break the key is popped too, because the iteration is abandoned.
        lua_pop(state, 1);
        const double key = lua_type(state, -1) == LUA_TNUMBER ? lua_tonumber(state, -1) : 0.5;
        if (lua_type(state, -1) != LUA_TNUMBER || key != std::floor(key)) {
            integral = false;
            lua_pop(state, 1);
            break;
        }
        smallest = count == 0.0 ? key : std::min(smallest, key);
        largest = count == 0.0 ? key : std::max(largest, key);
        count += 1.0;
    }
    // For example, {10,20,30} gives count 3, smallest 1 and largest 3, so it is an array.
    // {[1]="a",[3]="b"} gives count 2 but largest 3, so it becomes an object; only string keys are
    // written, so it comes out as {}.
    if (integral && count > 0.0 && count == largest && smallest == 1.0) {
        out.push_back('[');
        const auto n = static_cast<lua_Integer>(count);
        for (lua_Integer i = 1; i <= n; ++i) {
            if (i > 1) {
                out.push_back(',');
            }
            // lua_rawgeti reads without metamethods; every index from 1 to n exists because the
            // key scan found exactly n integral keys.
            lua_rawgeti(state, table, static_cast<int>(i));
            encodeTop(state, out, path);
            lua_pop(state, 1);
        }
        out.push_back(']');
    } else {
        out.push_back('{');
        bool first = true;
        lua_pushnil(state);
        while (lua_next(state, table) != 0) {
            // Entries with non-string keys are skipped, along with their values.
            if (lua_type(state, -2) == LUA_TSTRING) {
                if (!first) {
                    out.push_back(',');
                }
                first = false;
                std::size_t length = 0;
                // The key is a string already, so reading it does not change it under lua_next.
                const char* key = lua_tolstring(state, -2, &length);
                escapeString(out, key, length);
                out.push_back(':');
                encodeTop(state, out, path);
            }
            lua_pop(state, 1);
        }
        out.push_back('}');
    }
    path.pop_back();
}

void encodeTop(lua_State* state, String& out, Vector<const void*>& path) {
    switch (lua_type(state, -1)) {
    case LUA_TBOOLEAN:
        out += lua_toboolean(state, -1) != 0 ? "true" : "false";
        break;
    case LUA_TLIGHTUSERDATA:
        // Any light userdata other than the empty-array marker, the null marker included, is
        // written as null.
        out += lua_touserdata(state, -1) == emptyArrayMarker() ? "[]" : "null";
        break;
    case LUA_TNUMBER:
        encodeNumber(out, lua_tonumber(state, -1));
        break;
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        escapeString(out, text, length);
        break;
    }
    case LUA_TTABLE:
        encodeTable(state, out, path);
        break;
    // Nil, functions, full userdata and threads all encode as null.
    default:
        out += "null";
        break;
    }
}

bool decodeAt(lua_State* state, ValueRef value, int depth);

bool decodeContainer(lua_State* state, ValueRef container, int depth) {
    if (depth > kMaxDepth || !lua_checkstack(state, 4)) {
        return false;
    }
    const Value& node = *container.value;
    const bool array = node.type() == ValueType::Array;
    const auto count = static_cast<int>(node.payload.children.count);
    lua_createtable(state, array ? count : 0, array ? 0 : count);
    for (int i = 0; i < count; ++i) {
        const Value& child = node.payload.children.first[i];
        if (!decodeAt(state, ValueRef{&child, container.strings}, depth + 1)) {
            // Popping the partly built table leaves nothing pushed on failure, so the failure
            // propagates up with the stack as it was.
            lua_pop(state, 1);
            return false;
        }
        if (array) {
            // Lua arrays start at 1, so child i goes to index i + 1.
            lua_rawseti(state, -2, i + 1);
        } else {
            // Cut at a zero byte in the name, as a C string would be.
            const std::size_t length = strnlen(child.name != nullptr ? child.name : "", child.nameLength());
            lua_pushlstring(state, child.name != nullptr ? child.name : "", length);
            // lua_insert puts the key under the value so that lua_settable stores table[key] =
            // value. When names repeat, the later child wins.
            lua_insert(state, -2);
            lua_settable(state, -3);
        }
    }
    return true;
}

bool decodeAt(lua_State* state, ValueRef value, int depth) {
    const Value& node = *value.value;
    switch (node.type()) {
    case ValueType::Null:
        lua_pushlightuserdata(state, nullMarker());
        return true;
    case ValueType::Bool:
        lua_pushboolean(state, node.payload.boolean ? 1 : 0);
        return true;
    case ValueType::Number:
        lua_pushnumber(state, node.payload.number);
        return true;
    case ValueType::String:
        lua_pushlstring(state, node.payload.string.text,
                        strnlen(node.payload.string.text, node.payload.string.length));
        return true;
    case ValueType::Array:
    case ValueType::Object:
        return decodeContainer(state, value, depth);
    }
    // A node type not handled above makes decoding fail, with nothing pushed.
    return false;
}

} // namespace

void* nullMarker() {
    return const_cast<char*>(&s_nullMarker);
}

void* emptyArrayMarker() {
    return const_cast<char*>(&s_emptyArrayMarker);
}

void escapeString(String& out, const char* bytes, std::size_t length) {
    out.push_back('"');
    const char* cursor = bytes;
    const char* end = bytes + length;
    while (cursor < end) {
        const std::uint32_t code = decodeUtf8(cursor, end);
        switch (code) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (code < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", code);
                out += escape;
            } else {
                appendUtf8(out, code);
            }
            break;
        }
    }
    out.push_back('"');
}

void encodeLuaValue(String& out, const LuaValue& value) {
    lua_State* state = value.state();
    // Without a state, a value that is not a boolean, a number or a light userdata is written as
    // null.
    if (state == nullptr) {
        // Scalars need no state: a one-off table-free encoding.
        switch (value.type()) {
        case LuaValue::Boolean:
            out += value.toBoolean() ? "true" : "false";
            return;
        case LuaValue::Number:
            encodeNumber(out, value.toNumber());
            return;
        case LuaValue::LightUserdata:
            out += value.toLightUserdata() == emptyArrayMarker() ? "[]" : "null";
            return;
        default:
            out += "null";
            return;
        }
    }
    value.push(state);
    // Each call starts with an empty path, so cycle detection covers only this one value.
    Vector<const void*> path;
    encodeTop(state, out, path);
    lua_pop(state, 1);
}

bool decodeToLua(lua_State* state, ValueRef value) {
    return value.value != nullptr && decodeAt(state, value, 0);
}

} // namespace dwen::json

extern "C" {

int lua_global_jsonEncode(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    dwen::String out;
    dwen::Vector<const void*> path;
    // encodeTop works on the stack top, so a copy of argument 1 is pushed and then popped before
    // the result string goes on.
    lua_pushvalue(state, 1);
    dwen::json::encodeTop(state, out, path);
    lua_pop(state, 1);
    lua_pushlstring(state, out.data(), out.size());
    return 1;
}

int lua_global_jsonDecode(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const char* text = luaL_checklstring(state, 1, nullptr);
    dwen::json::Document document;
    // strlen ignores anything after a zero byte in the argument. A parse failure and a depth
    // failure both return nil, because decodeToLua pushes nothing when it fails.
    if (!document.parse(text, std::strlen(text), nullptr) || !dwen::json::decodeToLua(state, document.root())) {
        lua_pushnil(state);
    }
    return 1;
}

} // extern "C"

namespace dwen::lua {

void registerJsonFunctions(lua_State* state) {
    setGlobal(state, "jsonDecode", LuaValue::fromFunction(state, lua_global_jsonDecode));
    setGlobal(state, "jsonEncode", LuaValue::fromFunction(state, lua_global_jsonEncode));
}

} // namespace dwen::lua
