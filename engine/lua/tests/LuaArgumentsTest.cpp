/*
 * Tests the argument readers and pushers in the lua namespace by registering small C functions as
 * Lua globals and calling them from a script. Each script row runs one call under pcall and
 * compares either the tail of the error message or the single returned value. Mismatches are
 * gathered into the global failureText, which the C++ side reads back, so an empty string means
 * every row matched. Separate tests check pushStringArray, including an embedded zero and an empty
 * vector, and the text typeName gives for several tags.
 */
#include "engine/lua/LuaArguments.h"

#include "engine/lua/tests/LuaStateFixture.h"

namespace dwen {
namespace {

// Each test gets a fresh state_ from the fixture and runs in it.
class LuaArguments : public testing::LuaStateTest {};

int twoArguments(lua_State* state) {
    lua::checkArgumentCount(state, 2);
    return 0;
}

int atLeastOne(lua_State* state) {
    lua::checkArgumentCountAtLeast(state, 1);
    return 0;
}

int checkFlag(lua_State* state) {
    // checkBoolean rejects anything but a boolean; the script expects a number to raise "boolean
    // expected, got number".
    lua_pushboolean(state, lua::checkBoolean(state, 1));
    return 1;
}

int optionalFlag(lua_State* state) {
    // optBoolean gives false for an absent argument, but the script expects an explicit nil to
    // raise an error.
    lua_pushboolean(state, lua::optBoolean(state, 1));
    return 1;
}

int upvaluePointer(lua_State* state) {
    // The closure's first upvalue decides the result: a light userdata gives true, nil gives
    // false, and a number raises "Expected lua userdata".
    lua_pushboolean(state, lua::getUpvalueUserdata(state) != nullptr);
    return 1;
}

int stringLength(lua_State* state) {
    // The size counts embedded zeros, so "a\0b" reports 3.
    lua_pushnumber(state, static_cast<double>(lua::toString(state, 1).size()));
    return 1;
}

int identifierText(lua_State* state) {
    // Called with (0, "name"), the script expects the text "name" back.
    lua_pushstring(state, lua::toIdentifier(state).getString());
    return 1;
}

int optionalValueType(lua_State* state) {
    // The script expects 0 for no argument and 5 for a table.
    lua_pushnumber(state, lua::optValue(state).type());
    return 1;
}

int names(lua_State* state) {
    Vector<String> strings;
    strings.emplace_back("a");
    // The explicit length of 3 keeps the embedded zero, which the StringArrays test compares
    // against 'b\0c'.
    strings.emplace_back(String("b\0c", 3));
    // The count pushStringArray returns becomes the number of results.
    return lua::pushStringArray(state, strings);
}

int emptyNames(lua_State* state) {
    return lua::pushStringArray(state, Vector<String>());
}

// A plain C function without upvalues.
void registerFunction(lua_State* state, const char* name, lua_CFunction function) {
    lua_pushcfunction(state, function);
    lua_setglobal(state, name);
}

// LuaValue::fromClosure attaches the value as upvalue 1, which upvaluePointer then reads.
void registerClosure(lua_State* state, const char* name, lua_CFunction function, const LuaValue& upvalue) {
    lua::setGlobal(state, name, LuaValue::fromClosure(state, function, upvalue));
}

TEST_F(LuaArguments, ReadersRaiseTheirTexts) {
    registerFunction(state_, "twoArguments", twoArguments);
    registerFunction(state_, "atLeastOne", atLeastOne);
    registerFunction(state_, "checkFlag", checkFlag);
    registerFunction(state_, "optionalFlag", optionalFlag);
    registerFunction(state_, "stringLength", stringLength);
    registerFunction(state_, "identifierText", identifierText);
    registerFunction(state_, "optionalValueType", optionalValueType);
    // These three globals share one C function and differ only in their upvalue.
    registerClosure(state_, "withNumber", upvaluePointer, LuaValue::fromNumber(5));
    registerClosure(state_, "withPointer", upvaluePointer, LuaValue::fromLightUserdata(this));
    registerClosure(state_, "withNil", upvaluePointer, LuaValue());
    // Each row: code, then the expected error text (matched at the end of the message) or the result.
    const char* script = R"lua(
        local rows = {
            {function() return twoArguments(1) end, "Wrong number of parameters! Got 1, expected 2."},
            {function() return twoArguments(1, 2, 3) end, "Wrong number of parameters! Got 3, expected 2."},
            {function() return twoArguments(1, 2) end, nil},
            {function() return atLeastOne() end, "Wrong number of parameters! Got 0, expected at least 1."},
            {function() return atLeastOne(1, 2, 3) end, nil},
            {function() return checkFlag(true) end, true},
            {function() return checkFlag(1) end, "bad argument #1 to '?' (boolean expected, got number)"},
            {function() return optionalFlag() end, false},
            {function() return optionalFlag(true) end, true},
            {function() return optionalFlag(nil) end, "bad argument #1 to '?' (boolean expected, got nil)"},
            {function() return withNumber() end, "Expected lua userdata, got 3 (number)!"},
            {function() return withPointer() end, true},
            {function() return withNil() end, false},
            {function() return stringLength("a\0b") end, 3},
            {function() return stringLength({}) end, "bad argument #1 to '?' (string expected, got table)"},
            {function() return identifierText(0, "name") end, "name"},
            {function() return optionalValueType() end, 0},
            {function() return optionalValueType({}) end, 5},
        }
        failures = {}
        for i, row in ipairs(rows) do
            local ok, result = pcall(row[1])
            local expected = row[2]
            local good
            if type(expected) == "string" and not ok then
                good = result:sub(-#expected) == expected
            else
                good = ok and result == expected
            end
            if not good then
                failures[#failures + 1] = "row " .. i .. ": " .. tostring(ok) .. " " .. tostring(result)
            end
        end
        failureText = table.concat(failures, "\n")
    )lua";
    // Errors raised in a row are caught by pcall, so only a failure of the script itself shows up
    // here.
    ASSERT_EQ(run(script), "");
    // For each mismatch, failureText holds the row number, pcall's status and the result.
    EXPECT_STREQ(LuaValue::fromGlobal(state_, "failureText").toString(), "");
}

TEST_F(LuaArguments, StringArrays) {
    registerFunction(state_, "names", names);
    registerFunction(state_, "emptyNames", emptyNames);
    // Written as '\\0' in C++, it reaches Lua as the escape \0, so t[2] is compared with an
    // embedded zero.
    ASSERT_EQ(run("local t = names() ok = #t == 2 and t[1] == 'a' and t[2] == 'b\\0c' and #emptyNames() == 0"), "");
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "ok").toBoolean());
}

TEST_F(LuaArguments, TypeNames) {
    EXPECT_STREQ(lua::typeName(LUA_TNONE), "no value");
    EXPECT_STREQ(lua::typeName(LUA_TNUMBER), "number");
    EXPECT_STREQ(lua::typeName(LUA_TLIGHTUSERDATA), "userdata");
    // Tags 10 and 11 lie past the standard ones; 10 should read "cdata" and 11 "?".
    EXPECT_STREQ(lua::typeName(10), "cdata");
    EXPECT_STREQ(lua::typeName(11), "?");
}

} // namespace
} // namespace dwen
