#pragma once

#include "base/Result.h"
#include "engine/lua/LuaValue.h"
#include "engine/scene/BaseObject.h"

#include <cstddef>
#include <cstdint>

namespace dwen {

inline constexpr zund::Result kResultNoScriptClass = 0x8065001C;

class ScriptObjectRegistry;
struct ScriptProperty;

// An engine object with a Lua side: a table whose "_ptr" points back to the object, bound to a Lua class
// that becomes its metatable. The script-side operations live with the Lua interface (engine/lua/).
class BaseScriptObject : public BaseObject {
public:
    BaseScriptObject() = default;
    // Leaves the live-object set if the owner did not destroy the script object first.
    ~BaseScriptObject() override;
    BaseScriptObject(const BaseScriptObject&) = delete;
    BaseScriptObject& operator=(const BaseScriptObject&) = delete;

    bool isKindOf(BASE_OBJECT_TYPE type) const override { return isTypeKindOf(getType(), type); }
    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::BASE_SCRIPT_OBJECT; }

    // Makes the object's table (with "_ptr") once the engine's Lua state exists; nothing before.
    virtual zund::Result createScriptObject();
    // Leaves the registry, clears the table's "_ptr" and drops the table. Returns 0.
    virtual zund::Result destroyScriptObject();
    virtual bool isInWorld() const = 0;
    virtual bool isActive() const = 0;
    // Call the table's "start" / "stop" function with the table, when it has one; errors are dropped.
    virtual zund::Result start();
    virtual zund::Result stop();

    // Makes the class table the metatable of the object's table and lists the object under that class
    // (only there: a rebinding moves it); gives the object an id on its first binding.
    void bindScriptTable(const LuaValue& classTable);
    // The global of that name must be a table, else 0x8065001C and nothing changes.
    zund::Result bindScriptClass(const char* className);
    // One field of the table by the property's name, through "__newindex": kinds 0-4 as values, 6 and 7
    // as resource userdata, 8 and 9 as the table of the linked object in `objects` (nil without one);
    // kinds 5, 10 and 11 are ignored. Returns 0.
    zund::Result setScriptProperty(const ScriptProperty& property, const BaseScriptObject* const* objects = nullptr,
                                   std::size_t objectCount = 0);

    std::int32_t objectId() const { return objectId_; }
    const LuaValue& luaValue() const { return luaValue_; }

private:
    friend class ScriptObjectRegistry;

    std::int32_t objectId_ = -1;
    LuaValue luaValue_ = s_nilLuaValue;
    // Identity of the class table the object is listed under in the registry; null while unbound. Kept
    // here so that a script changing the table's metatable cannot hide the listing from destruction.
    const void* boundClass_ = nullptr;
};

} // namespace dwen
