/*
 * Reads resource options and image metadata from the arguments of a Lua call. readStringTable
 * turns the table at stack index 2 into a string map. readFromLua resets the image metadata to its
 * defaults, then fills it from the "Linux" sub-table of the table at index 3, raising a Lua error
 * when that table is missing or malformed. Every value pushed here is popped again before
 * returning, keeping the stack balanced for the caller and for lua_next.
 */
#include "engine/resources/LuaResourceOptions.h"

#include "engine/resources/ImageResourceMetaData.h"

#include <lua.hpp>

#include <cmath>
#include <cstdio>

namespace dwen::lua {

namespace {

// The value at index as text: strings as they are, numbers as Lua formats them, booleans "true"/"false",
// anything else as "<type>: <address>". Numbers are converted on a copy so that lua_next keeps its key.
String ValueText(lua_State* state, int index) {
    switch (lua_type(state, index)) {
    case LUA_TSTRING:
    case LUA_TNUMBER: {
        lua_pushvalue(state, index);
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        String result(text, length);
        lua_pop(state, 1);
        return result;
    }
    case LUA_TBOOLEAN:
        return lua_toboolean(state, index) != 0 ? "true" : "false";
    case LUA_TNIL:
        return "nil";
    default: {
        char text[64];
        // The buffer holds 64 bytes and snprintf truncates a longer type name and address to fit.
        std::snprintf(text, sizeof text, "%s: %p", luaL_typename(state, index), lua_topointer(state, index));
        return text;
    }
    }
}

} // namespace

Map<String, String> readStringTable(lua_State* state) {
    // luaL_checktype raises the standard Lua argument error and does not return when argument 2 is
    // not a table.
    luaL_checktype(state, 2, LUA_TTABLE);
    Map<String, String> options;
    // A nil key starts the lua_next traversal of the table at index 2.
    lua_pushnil(state);
    while (lua_next(state, 2) != 0) {
        // The key is converted first; popping only the value leaves the key on top for the next
        // lua_next.
        String key = ValueText(state, -2);
        // Keys become text, so the keys 1 and "1" collide, and the one lua_next visits later
        // replaces the earlier value.
        options[std::move(key)] = ValueText(state, -1);
        lua_pop(state, 1);
    }
    return options;
}

} // namespace dwen::lua

namespace dwen {

namespace {

constexpr const char* kInvalidImageMetaData = "invalid image meta data format";

// The number field as a truncated integer; false when it is not a number or does not fit.
bool ReadIntegerField(lua_State* state, int table, const char* name, double low, double high, double* value) {
    // Example: a field of 3.9 reads as 3 and -2.7 as -2. A string such as "3" is rejected because
    // only the Lua number type is accepted.
    lua_getfield(state, table, name);
    const bool isNumber = lua_type(state, -1) == LUA_TNUMBER;
    const double number = isNumber ? std::trunc(lua_tonumber(state, -1)) : 0.0;
    lua_pop(state, 1);
    // The negated range test also rejects NaN, whose comparisons are all false.
    if (!isNumber || !(number >= low && number <= high)) {
        return false;
    }
    *value = number;
    return true;
}

// The "Linux" table at index into the metadata; false on anything the format does not allow.
bool ReadLinuxTable(lua_State* state, int table, ImageResourceMetaData& metadata) {
    lua_getfield(state, table, "type");
    // A "type" that is absent or not a string leaves the current file format.
    if (lua_type(state, -1) == LUA_TSTRING) {
        imageFileFormatFromName(lua_tostring(state, -1), &metadata.fileFormat);
    }
    lua_pop(state, 1);
    if (metadata.fileFormat == ImageFileFormat::RAW) {
        lua_getfield(state, table, "format");
        // A missing or non-string "format" counts as an unknown pixel format and fails the read.
        const std::int32_t format = lua_type(state, -1) == LUA_TSTRING
                                        ? pixelFormatFromName(lua_tostring(state, -1))
                                        : gfx::kPixelFormatNone;
        lua_pop(state, 1);
        if (format == gfx::kPixelFormatNone) {
            return false;
        }
        metadata.pixelFormat = format;
        double width = 0;
        double height = 0;
        double mipmaps = 0;
        // The bounds are the int32 and uint32 ranges, so the casts below never receive a value out
        // of range.
        if (!ReadIntegerField(state, table, "width", -2147483648.0, 2147483647.0, &width) ||
            !ReadIntegerField(state, table, "height", -2147483648.0, 2147483647.0, &height) ||
            !ReadIntegerField(state, table, "mipmapCount", 0.0, 4294967295.0, &mipmaps)) {
            return false;
        }
        metadata.width = static_cast<std::int32_t>(width);
        metadata.height = static_cast<std::int32_t>(height);
        metadata.mipmapCount = static_cast<std::uint32_t>(mipmaps);
    }
    lua_getfield(state, table, "keepOnCpuAfterUpload");
    // Anything but the boolean true yields false, so an absent key clears the flag rather than
    // keeping an earlier value.
    metadata.keepOnCpuAfterUpload = lua_type(state, -1) == LUA_TBOOLEAN && lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return true;
}

} // namespace

void ImageResourceMetaData::readFromLua(lua_State* state) {
    // Each call starts from the defaults, so nothing from an earlier read survives.
    kind = 1;
    fileFormat = ImageFileFormat::PNG;
    pixelFormat = gfx::kPixelFormatNone;
    width = 0;
    height = 0;
    mipmapCount = 0;
    keepOnCpuAfterUpload = false;
    // luaL_error does not return; the return only ends the function for the compiler.
    if (lua_type(state, 3) != LUA_TTABLE) {
        luaL_error(state, kInvalidImageMetaData);
        return;
    }
    // A missing "Linux" table is accepted and leaves the defaults.
    lua_getfield(state, 3, "Linux");
    if (lua_type(state, -1) != LUA_TTABLE) {
        lua_pop(state, 1);
        return;
    }
    // lua_gettop gives the absolute index of the pushed table, so it stays valid while
    // ReadLinuxTable pushes field values above it.
    const bool read = ReadLinuxTable(state, lua_gettop(state), *this);
    lua_pop(state, 1);
    if (!read) {
        luaL_error(state, kInvalidImageMetaData);
    }
}

} // namespace dwen
