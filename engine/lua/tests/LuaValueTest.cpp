/*
 * Tests LuaValue, a wrapper over Lua values that holds references in the registry. The tests cover
 * type tags read from the stack and from globals, copy and release ownership, raw equality, table
 * access through metatables, closures, protected calls and the traceback handler. StackHeight
 * checks that each test leaves the Lua stack as high as it found it. The reference tests rely on
 * luaL_ref reusing the most recently freed registry slot first, and use that to see exactly which
 * references were returned.
 */
#include "engine/lua/LuaValue.h"

#include "engine/lua/tests/LuaStateFixture.h"

#include <cmath>
#include <cstring>

namespace dwen {
namespace {

class LuaValues : public testing::LuaStateTest {};

// Every operation leaves the stack as it found it.
class StackHeight {
public:
    // Records the stack top when the guard is created.
    explicit StackHeight(lua_State* state) : state_(state), top_(lua_gettop(state)) {}
    // Each test declares the guard before its values, so it is destroyed after them and also
    // counts anything their destructors leave on the stack.
    ~StackHeight() { EXPECT_EQ(lua_gettop(state_), top_); }

private:
    lua_State* state_;
    int top_;
};

TEST_F(LuaValues, ConstructionFromTheStackTagsEveryType) {
    // c holds an ffi cdata object, which LuaValue reports as Nil.
    run("t = {} f = function() end s = 'text' co = coroutine.create(f) u = newproxy() ffi = require('ffi') "
        "c = ffi.new('int[1]')");
    struct Case {
        const char* global;
        LuaValue::Type type;
    } cases[] = {
        {"missing", LuaValue::Nil},     {"t", LuaValue::Table},       {"f", LuaValue::Function},
        {"s", LuaValue::String},        {"co", LuaValue::Thread},     {"u", LuaValue::Userdata},
        {"c", LuaValue::Nil}, // cdata has no tag
    };
    StackHeight height(state_);
    for (const Case& row : cases) {
        const LuaValue value = LuaValue::fromGlobal(state_, row.global);
        EXPECT_EQ(value.type(), row.type) << row.global;
    }
    lua_pushboolean(state_, 1);
    lua_pushnumber(state_, 2.5);
    lua_pushlightuserdata(state_, this);
    EXPECT_TRUE(LuaValue::fromStack(state_, -3).toBoolean());
    EXPECT_EQ(LuaValue::fromStack(state_, -2).toNumber(), 2.5);
    EXPECT_EQ(LuaValue::fromStack(state_, -1).toLightUserdata(), this);
    // An absent argument is nil and pushes nil.
    const LuaValue absent = LuaValue::fromStack(state_, 10);
    EXPECT_TRUE(absent.isNil());
    absent.push(state_);
    EXPECT_TRUE(lua_isnil(state_, -1));
    // Removes the three pushed values and the nil pushed by absent.
    lua_pop(state_, 4);
}

TEST_F(LuaValues, CopiesHoldTheirOwnReferences) {
    StackHeight height(state_);
    // A probe puts a known reference at the head of the free list; the original takes it.
    lua_newtable(state_);
    const int probe = luaL_ref(state_, LUA_REGISTRYINDEX);
    luaL_unref(state_, LUA_REGISTRYINDEX, probe);
    LuaValue original = LuaValue::newTable(state_);
    original.setField("x", LuaValue::fromNumber(7));
    // The copy takes its own reference, so it still reads x after the original is released.
    LuaValue copy = original;
    original.release();
    EXPECT_EQ(copy.getField("x").toNumber(), 7.0);
    copy.release();
    // Both references went back; the copy's, released last, is reused first, then the original's.
    lua_newtable(state_);
    // Freed references come back last-in first-out: the copy's, released last, comes first and
    // differs from probe, and probe comes second.
    const int first = luaL_ref(state_, LUA_REGISTRYINDEX);
    lua_newtable(state_);
    const int second = luaL_ref(state_, LUA_REGISTRYINDEX);
    EXPECT_NE(first, probe);
    EXPECT_EQ(second, probe);
    // Both references are returned so the registry ends as it started.
    luaL_unref(state_, LUA_REGISTRYINDEX, second);
    luaL_unref(state_, LUA_REGISTRYINDEX, first);
}

TEST_F(LuaValues, ReleaseThenDestructionReturnsTheReferenceOnce) {
    StackHeight height(state_);
    int freed;
    {
        LuaValue value = LuaValue::fromString(state_, "once");
        value.release();
        // The released reference heads the free list: take it to learn its number, give it back.
        lua_newtable(state_);
        freed = luaL_ref(state_, LUA_REGISTRYINDEX);
        luaL_unref(state_, LUA_REGISTRYINDEX, freed);
    }
    // Had the destructor returned it again, the free list would hand it out twice.
    lua_newtable(state_);
    const int first = luaL_ref(state_, LUA_REGISTRYINDEX);
    lua_newtable(state_);
    const int second = luaL_ref(state_, LUA_REGISTRYINDEX);
    // first equal to freed and second different shows freed was on the free list only once.
    EXPECT_EQ(first, freed);
    EXPECT_NE(second, freed);
}

TEST_F(LuaValues, EqualityIsRawAndByValue) {
    run("a = {} b = setmetatable({}, {__eq = function() return true end}) "
        "c = setmetatable({}, getmetatable(b)) nan = 0/0");
    StackHeight height(state_);
    const LuaValue a1 = LuaValue::fromGlobal(state_, "a");
    const LuaValue a2 = LuaValue::fromGlobal(state_, "a");
    // Two reads of the same global refer to one table and compare equal.
    EXPECT_TRUE(a1 == a2);
    EXPECT_EQ(a1.toPointer(), a2.toPointer());
    // Equality is raw, so the __eq metamethod that would return true is never called.
    EXPECT_FALSE(LuaValue::fromGlobal(state_, "b") == LuaValue::fromGlobal(state_, "c"));
    const LuaValue nan = LuaValue::fromGlobal(state_, "nan");
    ASSERT_TRUE(std::isnan(nan.toNumber()));
    // NaN compares unequal even to a value read from the same global.
    EXPECT_FALSE(nan == LuaValue::fromGlobal(state_, "nan"));
    // An unset global reads as nil and equals a default-constructed value.
    EXPECT_TRUE(LuaValue() == LuaValue::fromGlobal(state_, "unset"));
    EXPECT_FALSE(LuaValue() == LuaValue::fromBoolean(false));
    // Values of different types never compare equal, even when both are truthy or both are falsy.
    EXPECT_FALSE(LuaValue::fromNumber(1) == LuaValue::fromBoolean(true));
    // Strings compare by content, not by reference.
    EXPECT_TRUE(LuaValue::fromString(state_, "s") == LuaValue::fromString(state_, "s"));
}

TEST_F(LuaValues, TableOperationsFollowMetatables) {
    run("Base = {} Base.__index = Base function Base.hello() return 'hi' end "
        "Guard = {__newindex = function(t, k, v) rawset(t, k, v * 2) end}");
    StackHeight height(state_);
    LuaValue object = LuaValue::newTable(state_, 2, 2);
    LuaValue metatable;
    // A table without a metatable reports false.
    EXPECT_FALSE(object.getMetatable(&metatable));
    const LuaValue base = LuaValue::fromGlobal(state_, "Base");
    object.setMetatable(base);
    ASSERT_TRUE(object.getMetatable(&metatable));
    EXPECT_TRUE(metatable == base);
    EXPECT_EQ(object.getField("hello").type(), LuaValue::Function);
    object.setMetatable(LuaValue::fromGlobal(state_, "Guard"));
    // setField goes through __newindex, which doubles 4 to 8.
    object.setField("n", LuaValue::fromNumber(4));
    EXPECT_EQ(object.getField("n").toNumber(), 8.0);
    // An empty value clears the metatable.
    object.setMetatable(LuaValue());
    EXPECT_FALSE(object.getMetatable(&metatable));

    const LuaValue list = LuaValue::newTable(state_);
    // The global refers to the same table, so writes from the script are visible through list.
    lua::setGlobal(state_, "list", list);
    run("list[1] = 'a' list[2] = 'b' list[3] = 'c'");
    EXPECT_EQ(list.length(), 3u);
    int visited = 0;
    LuaValue key;
    LuaValue value;
    // Iteration starts from a nil key; each call writes the next key back into key until it
    // returns false.
    while (list.next(key, &key, &value)) {
        ++visited;
        EXPECT_EQ(value.type(), LuaValue::String);
    }
    EXPECT_EQ(visited, 3);
    std::size_t length = 0;
    const LuaValue text = LuaValue::fromString(state_, "hello");
    EXPECT_STREQ(text.toString(&length), "hello");
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(text.length(), 5u);
    // A table has no string form and gives nullptr.
    EXPECT_EQ(list.toString(), nullptr);
}

int addUpvalue(lua_State* state) {
    // With upvalue 10 and argument 5 the result is 15.
    lua_pushnumber(state, lua_tonumber(state, 1) + lua_tonumber(state, lua_upvalueindex(1)));
    return 1;
}

TEST_F(LuaValues, FunctionsAndClosures) {
    StackHeight height(state_);
    lua::setGlobal(state_, "add", LuaValue::fromClosure(state_, addUpvalue, LuaValue::fromNumber(10)));
    run("result = add(5)");
    EXPECT_EQ(LuaValue::fromGlobal(state_, "result").toNumber(), 15.0);
}

TEST_F(LuaValues, ProtectedCallsTurnErrorsIntoACode) {
    run("function raises(x) error('bad ' .. tostring(x)) end "
        "function record(a, b, c) got = {a, b, c, n = select('#', a, b, c)} end");
    StackHeight height(state_);
    const LuaValue raises = LuaValue::fromGlobal(state_, "raises");
    // The error is reported as kResultLuaError rather than being raised into the test.
    EXPECT_EQ(raises.call1(LuaValue::fromNumber(1)), kResultLuaError);
    const LuaValue record = LuaValue::fromGlobal(state_, "record");
    const LuaValue text = LuaValue::fromString(state_, "x");
    // callWithStatus accepts a LuaValue, a C++ bool and a number, and delivers them as 'x', true
    // and 3.
    EXPECT_EQ(record.callWithStatus(text, true, LuaValue::fromNumber(3)), 0u);
    run("ok = got[1] == 'x' and got[2] == true and got[3] == 3 and got.n == 3");
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "ok").toBoolean());
    EXPECT_EQ(record.call2(LuaValue::fromNumber(1), LuaValue()), 0u);
    run("ok = got[1] == 1 and got[2] == nil and got.n == 3");
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "ok").toBoolean());
    // Values that hold no function fail like a Lua error.
    EXPECT_EQ(LuaValue().call1(LuaValue()), kResultLuaError);
    EXPECT_EQ(LuaValue::newTable(state_).call1(LuaValue()), kResultLuaError);
}

TEST_F(LuaValues, TracebackHandler) {
    lua_pushcfunction(state_, lua::tracebackHandler);
    lua_setglobal(state_, "handler");
    // Three cases: a string error gets a traceback appended, a table error object comes back
    // unchanged, and with debug set to nil the message comes back alone.
    run("local ok, message = xpcall(function() error('boom', 0) end, handler) withTrace = message "
        "local t = {} local ok2, object = xpcall(function() error(t) end, handler) sameTable = object == t "
        "debug = nil local ok3, bare = xpcall(function() error('bare', 0) end, handler) withoutDebug = bare");
    const LuaValue traced = LuaValue::fromGlobal(state_, "withTrace");
    ASSERT_EQ(traced.type(), LuaValue::String);
    // "boom\nstack traceback:" is 4 + 1 + 16 = 21 characters long.
    EXPECT_EQ(std::strncmp(traced.toString(), "boom\nstack traceback:", 21), 0) << traced.toString();
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "sameTable").toBoolean());
    EXPECT_STREQ(LuaValue::fromGlobal(state_, "withoutDebug").toString(), "bare");
}

} // namespace
} // namespace dwen
