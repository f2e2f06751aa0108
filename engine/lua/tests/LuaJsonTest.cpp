/*
 * Tests the jsonEncode and jsonDecode globals on the fixture's script state. The result helper
 * runs a chunk and returns its string value or its error text. The encoder is checked for exact
 * output on arrays, sparse and mixed tables, numbers, non-finite values, escapes and UTF-8; for
 * byte sequences that are not valid UTF-8; and for cycles and deep nesting turning into null. The
 * decoder is checked for the JSON_NULL sentinel, invalid input, trailing data, duplicate keys,
 * argument errors and nesting deep enough to exhaust a recursive decoder.
 */
#include "engine/lua/JsonLua.h"
#include "engine/lua/tests/ScriptObjectFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LuaJson : public dwen::testing::ScriptObjectTest {
protected:
    // The string a chunk returns, or its error.
    std::string result(const std::string& code) {
        // Clearing first makes index -1 the chunk's return value rather than something left from
        // an earlier call.
        lua_settop(state_, 0);
        if (luaL_dostring(state_, code.c_str()) != 0) {
            return std::string("error: ") + lua_tostring(state_, -1);
        }
        std::size_t length = 0;
        // The length keeps embedded zeros in the encoded text; a value with no string form yields
        // null.
        const char* text = lua_tolstring(state_, -1, &length);
        std::string out = text != nullptr ? std::string(text, length) : "<not a string>";
        lua_settop(state_, 0);
        return out;
    }
};

TEST_F(LuaJson, ExactText) {
    struct Case {
        const char* value;
        std::string expected;
    };
    // An empty expected string skips the exact comparison; those rows depend on table order or
    // hole handling and are checked after the loop.
    const Case cases[] = {
        {"{1, 2, 3}", "[1,2,3]"},
        {"{[1] = 1, [3] = 3}", "{}"},
        {"{a = 1, [1] = 2}", R"({"a":1})"},
        {"0.1", "0.10000000000000001"},
        {"5", "5"},
        {"-2.5", "-2.5"},
        {"0/0", R"("NaN")"},
        {"-math.huge", R"("-Inf")"},
        {"math.huge", R"("+Inf")"},
        {"'a\\tb\\1'", R"("a\tb\u0001")"},
        {"'q\"\\\\/\\n\\r\\127'", "\"q\\\"\\\\/\\n\\r\x7F\""},
        {"'\\195\\169'", "\"\xC3\xA9\""},
        {"'x\\0y'", std::string("\"x\\u0000y\"")},
        {"{}", "{}"},
        {"JSON_EMPTY_ARRAY", "[]"},
        {"JSON_NULL", "null"},
        {"{a = {b = {true, false}}, n = JSON_NULL}", ""},
        {"print", "null"},
        {"nil", "null"},
        {"{1, 2, nil, 4}", ""},
        {"{[1.5] = 1, x = 2}", R"({"x":2})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string text = result(std::string("return jsonEncode (") + c.value + ")");
        // Rows with no exact text still run through the no-space check below.
        if (!c.expected.empty()) {
            EXPECT_EQ(text, c.expected);
        }
        // Encoded output never contains a space, even between members.
        EXPECT_EQ(text.find(' '), std::string::npos);
    }
    // Object member order follows the table; check the members separately.
    const std::string nested = result("return jsonEncode ({a = {b = {true, false}}, n = JSON_NULL})");
    // Member order follows the table's iteration order, so both orders are accepted.
    EXPECT_TRUE(nested == R"({"a":{"b":[true,false]},"n":null})" || nested == R"({"n":null,"a":{"b":[true,false]}})")
        << nested;
    const std::string holes = result("return jsonEncode ({1, 2, nil, 4})");
    // A table with a nil hole may be encoded either way, as an empty object or as an array with
    // null.
    EXPECT_TRUE(holes == "{}" || holes == "[1,2,null,4]") << holes;
}

TEST_F(LuaJson, CutUtf8AndStrayBytesAreLatin1) {
    // Valid UTF-8 must pass through unchanged, but a cut sequence or a lone high byte is
    // re-encoded byte by byte as two-byte UTF-8.
    EXPECT_EQ(result("return jsonEncode ('a\\226\\130')"), "\"a\xC3\xA2\xC2\x82\"");
    EXPECT_EQ(result("return jsonEncode ('\\169')"), "\"\xC2\xA9\"");
}

TEST_F(LuaJson, CyclesAndDepthBecomeNull) {
    // A table that reaches itself is written as null at the point of the repeat, for both objects
    // and arrays.
    EXPECT_EQ(result("local t = {} ; t.self = t ; return jsonEncode (t)"), R"({"self":null})");
    EXPECT_EQ(result("local t = {1} ; t[2] = t ; return jsonEncode (t)"), "[1,null]");
    // A thousand levels written in full would need 2000 brackets, so a size below 2000 shows a
    // depth limit cut the nesting to null.
    const std::string deep = result("local t = {} ; local top = t ; for i = 1, 1000 do t[1] = {} ; t = t[1] end "
                                    "return jsonEncode (top)");
    EXPECT_EQ(deep.substr(0, 3), "[[[");
    EXPECT_NE(deep.find("null"), std::string::npos);
    EXPECT_LT(deep.size(), 2000u);
}

TEST_F(LuaJson, Decoding) {
    // A JSON null decodes to the JSON_NULL sentinel rather than nil, which keeps the array length
    // at 2.
    EXPECT_EQ(run("local t = jsonDecode ('{\"a\":null,\"b\":[1,null]}') "
                  "assert (t.a == JSON_NULL and t.b[2] == JSON_NULL and #t.b == 2 and t.b[1] == 1)"),
              "");
    // Comparing sizes first checks the round trip without depending on member order.
    EXPECT_EQ(result("return jsonEncode (jsonDecode ('{\"a\":null,\"b\":[1,null]}'))").size(),
              std::string(R"({"a":null,"b":[1,null]})").size());
    const std::string roundTrip = result("return jsonEncode (jsonDecode ('{\"a\":null,\"b\":[1,null]}'))");
    EXPECT_TRUE(roundTrip == R"({"a":null,"b":[1,null]})" || roundTrip == R"({"b":[1,null],"a":null})") << roundTrip;
    // Truncated or empty input returns nil instead of raising an error.
    EXPECT_EQ(run("assert (jsonDecode ('{\"a\":') == nil and jsonDecode ('') == nil)"), "");
    // Decoding stops at the embedded zero, and the bytes after it are ignored.
    EXPECT_EQ(run("local t = jsonDecode ('[1,2]\\0garbage') ; assert (#t == 2)"), "");
    EXPECT_EQ(run("assert (jsonDecode ('42') == 42 and jsonDecode ('\"s\"') == 's' and jsonDecode ('null') == JSON_NULL)"),
              "");
    // With a duplicate key, the last value wins.
    EXPECT_EQ(run("local t = jsonDecode ('{\"x\":1,\"x\":2}') ; assert (t.x == 2)"), "");
    // An empty array decodes to a plain empty table, which encodes as {} because it carries no
    // array marker.
    EXPECT_EQ(run("local t = jsonDecode ('[]') ; assert (next (t) == nil and jsonEncode (t) == '{}')"), "");
    EXPECT_NE(run("jsonDecode ({})").find("string expected"), std::string::npos);
    EXPECT_NE(run("jsonEncode (1, 2)").find("Wrong number of parameters! Got 2, expected 1."), std::string::npos);
}

TEST_F(LuaJson, DeepNestingDoesNotOverflow) {
    // 100000 open brackets with no closing ones.
    const std::string deep(100000, '[');
    lua_settop(state_, 0);
    lua_getglobal(state_, "jsonDecode");
    lua_pushlstring(state_, deep.data(), deep.size());
    // The call must return normally with nil rather than crash or raise a stack error.
    ASSERT_EQ(lua_pcall(state_, 1, 1, 0), 0);
    EXPECT_TRUE(lua_isnil(state_, -1));
    lua_settop(state_, 0);
    // Balanced brackets at this depth are rejected as well, because they pass the decoder's depth
    // limit.
    const std::string closed = std::string(100000, '[') + std::string(100000, ']');
    lua_getglobal(state_, "jsonDecode");
    lua_pushlstring(state_, closed.data(), closed.size());
    ASSERT_EQ(lua_pcall(state_, 1, 1, 0), 0);
    EXPECT_TRUE(lua_isnil(state_, -1)) << "deeper than the decoder's limit";
    lua_settop(state_, 0);
    // A hundred levels stay within the limit and survive a round trip.
    const std::string shallow = std::string(100, '[') + std::string(100, ']');
    EXPECT_EQ(result("return jsonEncode (jsonDecode ('" + shallow + "'))").substr(0, 4), "[[[[");
}

} // namespace
