#pragma once

#include "engine/lua/LuaValue.h"
#include "engine/scene/BaseScriptObject.h"
#include "engine/scene/Containers.h"

#include <cstdint>
#include <unordered_set>

namespace dwen {

// Which script objects are bound to which Lua class (keyed by the class table's identity, with the
// class's cached "update"), the objects by id, and the set of live objects that Lua may name.
class ScriptObjectRegistry {
public:
    struct ClassEntry {
        Vector<BaseScriptObject*> objects;
        LuaValue update;
    };

    ScriptObjectRegistry() = default;
    ScriptObjectRegistry(const ScriptObjectRegistry&) = delete;
    ScriptObjectRegistry& operator=(const ScriptObjectRegistry&) = delete;

    // True when the address is an object whose script side exists; checked before any virtual call on an
    // address that came from Lua.
    bool isLive(const void* object) const { return live_.count(object) != 0; }
    BaseScriptObject* findById(std::int32_t id) const;
    const Map<const void*, ClassEntry>& classes() const { return classes_; }
    std::int32_t nextId() const { return nextId_; }

    // Calls each class's "update" (table, dt) for its objects that are in the world and active, classes
    // in key order. Objects bound during the walk wait for the next frame; objects destroyed during it are
    // not called; every other object is called once.
    void runScriptUpdates(double dt);

    // Drops the cached Lua values while the state still exists (the state closes before the registry goes).
    void releaseLuaValues();

private:
    friend class BaseScriptObject;

    void addLive(const BaseScriptObject* object) { live_.insert(object); }
    void removeLive(const BaseScriptObject* object) { live_.erase(object); }
    void bind(BaseScriptObject* object, const void* classKey);
    void unbind(BaseScriptObject* object);

    std::int32_t nextId_ = 0;
    Map<std::int32_t, BaseScriptObject*> objectsById_;
    Map<const void*, ClassEntry> classes_;
    std::unordered_set<const void*, std::hash<const void*>, std::equal_to<const void*>,
                       GlobalStdAllocator<const void*>>
        live_;

    struct PendingUpdate {
        BaseScriptObject* object;
        std::int32_t id;
    };
    // Reused by every walk, so a frame's update allocates nothing once warmed up.
    Vector<PendingUpdate> walk_;
    Vector<const void*> walkClasses_;
};

extern ScriptObjectRegistry* g_scriptObjectRegistry;
void createScriptObjectRegistry();
void destroyScriptObjectRegistry();

namespace lua {

// True when the value is a table on the metatable chain of the object's table, its own table included.
bool isInstanceOf(const BaseScriptObject* object, const LuaValue& value);
// The same for the value at a stack index.
bool isInstanceOf(lua_State* state, const BaseScriptObject* object, int index);

} // namespace lua

} // namespace dwen
