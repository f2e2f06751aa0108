#pragma once

#include "base/Result.h"

#include <cstddef>
#include <cstdint>
#include <lua.hpp>

namespace dwen {

inline constexpr zund::Result kResultLuaError = 0x812C0001;

// A Lua value kept outside the stack. Scalars are copied in; strings, tables, functions, full userdata and
// threads stay alive through one registry reference each, held for the main state even when a coroutine
// made the value (the coroutine may be collected first). Every operation leaves the stack height as it
// found it.
class LuaValue {
public:
    enum Type : std::int32_t {
        Nil = LUA_TNIL,
        Boolean = LUA_TBOOLEAN,
        LightUserdata = LUA_TLIGHTUSERDATA,
        Number = LUA_TNUMBER,
        String = LUA_TSTRING,
        Table = LUA_TTABLE,
        Function = LUA_TFUNCTION,
        Userdata = LUA_TUSERDATA,
        Thread = LUA_TTHREAD,
    };

    LuaValue() = default;
    ~LuaValue() { release(); }
    LuaValue(const LuaValue& other);
    LuaValue(LuaValue&& other) noexcept;
    LuaValue& operator=(const LuaValue& other);
    LuaValue& operator=(LuaValue&& other) noexcept;

    // Types without a tag (an absent argument, LuaJIT's cdata and protos) give nil.
    static LuaValue fromStack(lua_State* state, int index);
    static LuaValue fromGlobal(lua_State* state, const char* name);
    static LuaValue fromFunction(lua_State* state, lua_CFunction function);
    static LuaValue fromClosure(lua_State* state, lua_CFunction function, const LuaValue& upvalue);
    static LuaValue newTable(lua_State* state, int arraySize = 0, int recordSize = 0);
    static LuaValue fromString(lua_State* state, const char* text);
    static LuaValue fromBoolean(bool value);
    static LuaValue fromNumber(double value);
    static LuaValue fromLightUserdata(void* pointer);

    // Returns the registry reference; the value is unusable afterwards (a second release does nothing).
    void release();

    Type type() const { return type_; }
    bool isNil() const { return type_ == Nil; }
    bool isReference() const { return type_ >= String; }
    // The state a referenced value lives in; null for scalars.
    lua_State* state() const { return isReference() ? payload_.reference.state : nullptr; }

    bool toBoolean() const { return type_ == Boolean && payload_.boolean; }
    double toNumber() const { return type_ == Number ? payload_.number : 0.0; }
    void* toLightUserdata() const { return type_ == LightUserdata ? payload_.pointer : nullptr; }

    void push(lua_State* state) const;
    // On a table; metamethods apply ("__newindex", "__index").
    void setField(const char* name, const LuaValue& value) const;
    LuaValue getField(const char* name) const;
    // On a table or full userdata; a nil metatable removes it.
    void setMetatable(const LuaValue& metatable) const;
    bool getMetatable(LuaValue* metatable) const;
    // One lua_next step from key (nil starts); false at the end.
    bool next(const LuaValue& key, LuaValue* nextKey, LuaValue* value) const;
    std::size_t length() const;
    // The identity of the referenced object; null for scalars.
    const void* toPointer() const;
    // The text of a string value (owned by Lua, valid while this value holds it); null otherwise.
    const char* toString(std::size_t* length = nullptr) const;

    // Same type and payload; referenced values compare raw (no "__eq"); NaN is not equal to NaN.
    bool operator==(const LuaValue& other) const;

    // Protected calls under the traceback handler: 0, or 0x812C0001 after a Lua error, whose message is
    // dropped. A value that holds no function fails like a Lua error.
    zund::Result call1(const LuaValue& argument) const;
    zund::Result call2(const LuaValue& first, const LuaValue& second) const;
    zund::Result callWithStatus(const LuaValue& object, bool status, const LuaValue& value) const;
    // Pushes a call's arguments and returns how many.
    using ArgumentPusher = int (*)(lua_State* state, const void* context);
    // On a table: looks its field `name` up (metamethods apply) and, when that is a function, calls it with
    // the table and the arguments `pushArguments` pushes; look-up and call run in one protected call, so an
    // error raised by "__index" fails like one raised by the body (0x812C0001, message dropped). 0 without
    // such a function. The arguments are pushed before the look-up, so what they are read from need only
    // live until the call begins.
    zund::Result callOwnFunction(const char* name, ArgumentPusher pushArguments = nullptr,
                                 const void* context = nullptr) const;
    // getField inside a protected call: nil when the look-up raises.
    LuaValue getFieldProtected(const char* name) const;
    // setField inside a protected call ("__newindex" applies): 0x812C0001 when the store raises, message
    // dropped. 0 on a value that is not a table.
    zund::Result setFieldProtected(const char* name, const LuaValue& value) const;

private:
    zund::Result call(const LuaValue* const* arguments, int count) const;
    // Pushes the referenced value on its own state.
    void pushReferenced() const;

    Type type_ = Nil;
    union Payload {
        bool boolean;
        void* pointer;
        double number;
        struct {
            lua_State* state;
            std::int32_t ref;
        } reference;
    } payload_{};
};

// The one nil value engine objects start their script values from.
extern const LuaValue s_nilLuaValue;

namespace lua {

void setGlobal(lua_State* state, const char* name, const LuaValue& value);

// Registry reference of tracebackHandler, taken once per state by the bootstrap, which also records the
// state as the main state that values made in its coroutines belong to.
extern int tracebackHandlerRef;
// Registry reference of the function the protected look-ups, stores and own-function calls of LuaValue run
// through, taken with the traceback handler's.
extern int protectedStepRef;
void takeTracebackHandlerRef(lua_State* state);
// Message handler of every protected call: appends a traceback to a string message.
int tracebackHandler(lua_State* state);

} // namespace lua

} // namespace dwen
