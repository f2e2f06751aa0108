/*
 * Implements LuaValue: nil, booleans, light userdata and numbers sit in the payload, while other
 * types are pinned by a registry reference stored with the main state, taken with luaL_ref in
 * fromStack and given back in release. Copies take a second reference to the same object, and
 * moves hand the reference over and leave the source nil, so each reference has one owner. Each
 * accessor pushes the referenced value on its stored state, works, and pops back to the starting
 * height. takeTracebackHandlerRef records the traceback handler, the protected-step trampoline and
 * the main state, and call expects it to have run.
 */
#include "engine/lua/LuaValue.h"

#include <utility>

namespace dwen {

const LuaValue s_nilLuaValue;

namespace {

// LUA_TNIL (0) through LUA_TTHREAD (8) map one to one onto Type; LUA_TNONE (-1) and anything above
// 8 become Nil.
LuaValue::Type tagOf(int luaType) {
    return luaType >= LUA_TNIL && luaType <= LUA_TTHREAD ? static_cast<LuaValue::Type>(luaType) : LuaValue::Nil;
}

// Registry key (its address) of the main state, kept as a thread value by takeTracebackHandlerRef.
const char s_mainStateKey = 0;

// The main state of `state`'s registry: `state` itself when it is the main thread (or when no main state
// was recorded), else the recorded one. A coroutine can be collected while values made in it live on.
lua_State* mainStateOf(lua_State* state) {
    // lua_pushthread returns 1 only for the main thread; the pushed thread is popped at once.
    const bool isMain = lua_pushthread(state) == 1;
    lua_pop(state, 1);
    if (isMain) {
        return state;
    }
    lua_pushlightuserdata(state, const_cast<char*>(&s_mainStateKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    // Before takeTracebackHandlerRef has run the entry is nil, and the given thread itself is
    // used.
    lua_State* main = lua_type(state, -1) == LUA_TTHREAD ? lua_tothread(state, -1) : state;
    lua_pop(state, 1);
    return main;
}

} // namespace

LuaValue::LuaValue(const LuaValue& other) : type_(other.type_), payload_(other.payload_) {
    // A copy needs its own reference, since each value unrefs in its destructor; both then pin the
    // same object.
    if (other.isReference()) {
        lua_State* state = other.payload_.reference.state;
        other.pushReferenced();
        // luaL_ref pops the value pushReferenced pushed, so the stack is back at its height.
        payload_.reference.ref = luaL_ref(state, LUA_REGISTRYINDEX);
    }
}

LuaValue::LuaValue(LuaValue&& other) noexcept : type_(other.type_), payload_(other.payload_) {
    // Emptying the source keeps its destructor from unrefing the reference now owned here.
    other.type_ = Nil;
    other.payload_ = Payload{};
}

LuaValue& LuaValue::operator=(const LuaValue& other) {
    // Copy and swap: the new reference is taken before the old one goes, which makes
    // self-assignment harmless, and the old contents are released when copy is destroyed.
    LuaValue copy(other);
    std::swap(type_, copy.type_);
    std::swap(payload_, copy.payload_);
    return *this;
}

LuaValue& LuaValue::operator=(LuaValue&& other) noexcept {
    if (this != &other) {
        // The current reference is given back before the other's is taken over, or it would never
        // be unrefed.
        release();
        type_ = other.type_;
        payload_ = other.payload_;
        other.type_ = Nil;
        other.payload_ = Payload{};
    }
    return *this;
}

LuaValue LuaValue::fromStack(lua_State* state, int index) {
    LuaValue value;
    // Example: a table (LUA_TTABLE, 5) keeps the tag Table and takes a reference; LuaJIT cdata
    // (10) becomes Nil with an empty payload.
    value.type_ = tagOf(lua_type(state, index));
    switch (value.type_) {
    case Nil: break;
    case Boolean: value.payload_.boolean = lua_toboolean(state, index) != 0; break;
    case LightUserdata: value.payload_.pointer = lua_touserdata(state, index); break;
    case Number: value.payload_.number = lua_tonumber(state, index); break;
    default:
        // The registry is shared by every thread of the state; the value keeps the main state.
        lua_pushvalue(state, index);
        value.payload_.reference.ref = luaL_ref(state, LUA_REGISTRYINDEX);
        value.payload_.reference.state = mainStateOf(state);
        break;
    }
    return value;
}

LuaValue LuaValue::fromGlobal(lua_State* state, const char* name) {
    lua_getfield(state, LUA_GLOBALSINDEX, name);
    LuaValue value = fromStack(state, -1);
    lua_pop(state, 1);
    return value;
}

LuaValue LuaValue::fromFunction(lua_State* state, lua_CFunction function) {
    lua_pushcclosure(state, function, 0);
    LuaValue value = fromStack(state, -1);
    lua_pop(state, 1);
    return value;
}

LuaValue LuaValue::fromClosure(lua_State* state, lua_CFunction function, const LuaValue& upvalue) {
    // The upvalue is pushed first, since lua_pushcclosure pops its upvalues from the top into the
    // new closure.
    upvalue.push(state);
    lua_pushcclosure(state, function, 1);
    LuaValue value = fromStack(state, -1);
    lua_pop(state, 1);
    return value;
}

LuaValue LuaValue::newTable(lua_State* state, int arraySize, int recordSize) {
    lua_createtable(state, arraySize, recordSize);
    LuaValue value = fromStack(state, -1);
    lua_pop(state, 1);
    return value;
}

LuaValue LuaValue::fromString(lua_State* state, const char* text) {
    lua_pushstring(state, text);
    LuaValue value = fromStack(state, -1);
    lua_pop(state, 1);
    return value;
}

LuaValue LuaValue::fromBoolean(bool flag) {
    LuaValue value;
    value.type_ = Boolean;
    value.payload_.boolean = flag;
    return value;
}

LuaValue LuaValue::fromNumber(double number) {
    LuaValue value;
    value.type_ = Number;
    value.payload_.number = number;
    return value;
}

LuaValue LuaValue::fromLightUserdata(void* pointer) {
    LuaValue value;
    value.type_ = LightUserdata;
    value.payload_.pointer = pointer;
    return value;
}

void LuaValue::release() {
    // The reference is marked gone, so a destructor after an explicit release frees nothing twice.
    if (isReference() && payload_.reference.ref >= 0) {
        luaL_unref(payload_.reference.state, LUA_REGISTRYINDEX, payload_.reference.ref);
        payload_.reference.ref = LUA_NOREF;
    }
}

void LuaValue::pushReferenced() const {
    lua_rawgeti(payload_.reference.state, LUA_REGISTRYINDEX, payload_.reference.ref);
}

void LuaValue::push(lua_State* state) const {
    switch (type_) {
    case Nil: lua_pushnil(state); break;
    case Boolean: lua_pushboolean(state, payload_.boolean ? 1 : 0); break;
    case LightUserdata: lua_pushlightuserdata(state, payload_.pointer); break;
    case Number: lua_pushnumber(state, payload_.number); break;
    default:
        if (state == payload_.reference.state) {
            pushReferenced();
        } else {
            // Another coroutine of the same state shares the registry.
            lua_rawgeti(state, LUA_REGISTRYINDEX, payload_.reference.ref);
        }
        break;
    }
}

void LuaValue::setField(const char* name, const LuaValue& value) const {
    lua_State* state = payload_.reference.state;
    pushReferenced();
    value.push(state);
    // lua_setfield pops the value and may call "__newindex"; the remaining pop removes the table.
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}

LuaValue LuaValue::getField(const char* name) const {
    lua_State* state = payload_.reference.state;
    pushReferenced();
    lua_getfield(state, -1, name);
    LuaValue value = fromStack(state, -1);
    lua_pop(state, 2);
    return value;
}

void LuaValue::setMetatable(const LuaValue& metatable) const {
    lua_State* state = payload_.reference.state;
    pushReferenced();
    metatable.push(state);
    // lua_setmetatable pops the metatable (nil clears it), leaving only the target to pop.
    lua_setmetatable(state, -2);
    lua_pop(state, 1);
}

bool LuaValue::getMetatable(LuaValue* metatable) const {
    if (!isReference()) {
        return false;
    }
    lua_State* state = payload_.reference.state;
    pushReferenced();
    // When there is no metatable lua_getmetatable pushes nothing, so only the value is popped.
    if (lua_getmetatable(state, -1) == 0) {
        lua_pop(state, 1);
        return false;
    }
    *metatable = fromStack(state, -1);
    lua_pop(state, 2);
    return true;
}

bool LuaValue::next(const LuaValue& key, LuaValue* nextKey, LuaValue* value) const {
    lua_State* state = payload_.reference.state;
    pushReferenced();
    key.push(state);
    // lua_next pops the key and, while entries remain, pushes the next key and its value; at the
    // end it pushes nothing, leaving only the table.
    if (lua_next(state, -2) == 0) {
        lua_pop(state, 1);
        return false;
    }
    *nextKey = fromStack(state, -2);
    *value = fromStack(state, -1);
    lua_pop(state, 3);
    return true;
}

std::size_t LuaValue::length() const {
    if (!isReference()) {
        return 0;
    }
    lua_State* state = payload_.reference.state;
    pushReferenced();
    // lua_objlen gives a string's byte length, a table's border or a full userdata's size;
    // functions and threads give 0.
    const std::size_t length = lua_objlen(state, -1);
    lua_pop(state, 1);
    return length;
}

const void* LuaValue::toPointer() const {
    if (!isReference()) {
        return nullptr;
    }
    lua_State* state = payload_.reference.state;
    pushReferenced();
    const void* pointer = lua_topointer(state, -1);
    lua_pop(state, 1);
    return pointer;
}

const char* LuaValue::toString(std::size_t* length) const {
    if (type_ != String) {
        return nullptr;
    }
    lua_State* state = payload_.reference.state;
    pushReferenced();
    // The registry keeps the string alive, so its text outlives the pop.
    const char* text = lua_tolstring(state, -1, length);
    lua_pop(state, 1);
    return text;
}

bool LuaValue::operator==(const LuaValue& other) const {
    if (type_ != other.type_) {
        return false;
    }
    switch (type_) {
    case Nil: return true;
    case Boolean: return payload_.boolean == other.payload_.boolean;
    case LightUserdata: return payload_.pointer == other.payload_.pointer;
    case Number: return payload_.number == other.payload_.number;
    default: {
        lua_State* state = payload_.reference.state;
        pushReferenced();
        other.push(state);
        // lua_rawequal skips "__eq": objects compare by identity, strings by content.
        const bool equal = lua_rawequal(state, -1, -2) != 0;
        lua_pop(state, 2);
        return equal;
    }
    }
}

zund::Result LuaValue::call(const LuaValue* const* arguments, int count) const {
    if (!isReference()) {
        return kResultLuaError;
    }
    lua_State* state = payload_.reference.state;
    // The handler goes under the function; its absolute index is kept because the pushes that
    // follow move the top.
    lua_rawgeti(state, LUA_REGISTRYINDEX, lua::tracebackHandlerRef);
    const int handler = lua_gettop(state);
    // Example: with 3 slots in use, the handler is at 4, the function at 5 and the arguments from
    // 6.
    pushReferenced();
    for (int i = 0; i < count; ++i) {
        arguments[i]->push(state);
    }
    // lua_pcall removes the function and arguments and leaves either nothing (no results are kept)
    // or the error value above the handler.
    if (lua_pcall(state, count, 0, handler) != 0) {
        // Pops the error value and the handler; the message is not reported.
        lua_pop(state, 2);
        return kResultLuaError;
    }
    lua_pop(state, 1);
    return 0;
}

namespace {

// One step run under a protected call: the registered trampoline calls body(state, context).
struct ProtectedStep {
    int (*body)(lua_State* state, const void* context);
    const void* context;
};

int runStepInside(lua_State* state) {
    // The ProtectedStep arrives as a light userdata in argument 1, both through lua_pcall below
    // and through lua_cpcall.
    const auto* step = static_cast<const ProtectedStep*>(lua_touserdata(state, 1));
    return step->body(state, step->context);
}

// 0, or 0x812C0001 when the step raised (its message dropped). The state's own trampoline when the
// bootstrap made one: lua_cpcall makes a new closure per call, and these steps run for every hook, click,
// event and animated script value.
zund::Result runProtected(lua_State* state, int (*body)(lua_State*, const void*), const void* context) {
    ProtectedStep step{body, context};
    // Before takeTracebackHandlerRef, protectedStepRef is LUA_NOREF, the slot reads nil,
    // lua_tocfunction gives null, and the lua_cpcall path runs.
    lua_rawgeti(state, LUA_REGISTRYINDEX, lua::protectedStepRef);
    int status = 0;
    if (lua_tocfunction(state, -1) == runStepInside) {
        lua_pushlightuserdata(state, &step);
        // No message handler is given: the error value is only popped, so a traceback would be
        // wasted.
        status = lua_pcall(state, 1, 0, 0);
    } else {
        lua_pop(state, 1);
        status = lua_cpcall(state, runStepInside, &step);
    }
    // Either path leaves exactly one error value on failure and nothing on success.
    if (status != 0) {
        lua_pop(state, 1);
        return kResultLuaError;
    }
    return 0;
}

struct OwnFunctionCall {
    const LuaValue* table;
    const char* name;
    LuaValue::ArgumentPusher pushArguments;
    const void* context;
};

// The arguments are pushed before the look-up: an "__index" may destroy the objects they are read from,
// and the function then receives their tables as they were, never memory that something else took.
int callOwnFunctionInside(lua_State* state, const void* context) {
    const auto* call = static_cast<const OwnFunctionCall*>(context);
    call->table->push(state);
    const int table = lua_gettop(state);
    // Example: the table at 2 and two arguments at 3 and 4; the field then lands at 5.
    const int count = call->pushArguments != nullptr ? call->pushArguments(state, call->context) : 0;
    lua_getfield(state, table, call->name);
    if (lua_type(state, -1) != LUA_TFUNCTION) {
        // Not a function: returning ends the protected call, which discards the table and
        // arguments.
        return 0;
    }
    // Moves the function under the table, giving function, table, arguments, so count + 1
    // arguments are passed and the table serves as self.
    lua_insert(state, table);
    lua_call(state, count + 1, 0);
    return 0;
}

struct FieldAccess {
    const LuaValue* table;
    const char* name;
    LuaValue* read;
    const LuaValue* written;
};

int getFieldInside(lua_State* state, const void* context) {
    const auto* access = static_cast<const FieldAccess*>(context);
    access->table->push(state);
    lua_getfield(state, -1, access->name);
    *access->read = LuaValue::fromStack(state, -1);
    return 0;
}

int setFieldInside(lua_State* state, const void* context) {
    const auto* access = static_cast<const FieldAccess*>(context);
    access->table->push(state);
    access->written->push(state);
    lua_setfield(state, -2, access->name);
    return 0;
}

} // namespace

zund::Result LuaValue::callOwnFunction(const char* name, ArgumentPusher pushArguments, const void* context) const {
    if (type_ != Table) {
        // Anything but a table has no own functions, so the call counts as done rather than
        // failed.
        return 0;
    }
    const OwnFunctionCall call{this, name, pushArguments, context};
    return runProtected(payload_.reference.state, callOwnFunctionInside, &call);
}

LuaValue LuaValue::getFieldProtected(const char* name) const {
    LuaValue value = s_nilLuaValue;
    if (!isReference()) {
        return value;
    }
    const FieldAccess access{this, name, &value, nullptr};
    if (zund::IsFailure(runProtected(payload_.reference.state, getFieldInside, &access))) {
        return s_nilLuaValue;
    }
    return value;
}

zund::Result LuaValue::setFieldProtected(const char* name, const LuaValue& value) const {
    if (type_ != Table) {
        return 0;
    }
    const FieldAccess access{this, name, nullptr, &value};
    return runProtected(payload_.reference.state, setFieldInside, &access);
}

zund::Result LuaValue::call1(const LuaValue& argument) const {
    const LuaValue* arguments[] = {&argument};
    return call(arguments, 1);
}

zund::Result LuaValue::call2(const LuaValue& first, const LuaValue& second) const {
    const LuaValue* arguments[] = {&first, &second};
    return call(arguments, 2);
}

zund::Result LuaValue::callWithStatus(const LuaValue& object, bool status, const LuaValue& value) const {
    const LuaValue flag = fromBoolean(status);
    const LuaValue* arguments[] = {&object, &flag, &value};
    return call(arguments, 3);
}

namespace lua {

// Both stay LUA_NOREF until takeTracebackHandlerRef runs; they are plain globals, so each call to
// takeTracebackHandlerRef replaces the pair.
int tracebackHandlerRef = LUA_NOREF;
int protectedStepRef = LUA_NOREF;

void setGlobal(lua_State* state, const char* name, const LuaValue& value) {
    value.push(state);
    lua_setfield(state, LUA_GLOBALSINDEX, name);
}

void takeTracebackHandlerRef(lua_State* state) {
    lua_pushcfunction(state, tracebackHandler);
    tracebackHandlerRef = luaL_ref(state, LUA_REGISTRYINDEX);
    // The trampoline is stored so runProtected can compare it by function pointer and use
    // lua_pcall instead of lua_cpcall.
    lua_pushcfunction(state, runStepInside);
    protectedStepRef = luaL_ref(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, const_cast<char*>(&s_mainStateKey));
    // lua_pushthread pushes the calling thread, recorded as the main state that mainStateOf
    // returns for coroutines.
    lua_pushthread(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

int tracebackHandler(lua_State* state) {
    if (!lua_isstring(state, 1)) {
        return 1; // an error object other than a message goes back unchanged
    }
    lua_getfield(state, LUA_GLOBALSINDEX, "debug");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return 1;
    }
    lua_getfield(state, -1, "traceback");
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 2);
        return 1;
    }
    lua_pushvalue(state, 1);
    // Level 2 starts the trace above this handler, at the function that raised.
    lua_pushinteger(state, 2);
    lua_call(state, 2, 1);
    // Every path returns the value on top: the traceback string, or the untouched error value when
    // debug.traceback is unavailable.
    return 1;
}

} // namespace lua

} // namespace dwen
