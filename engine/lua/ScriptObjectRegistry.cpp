#include "engine/lua/ScriptObjectRegistry.h"

#include <new>

namespace dwen {

ScriptObjectRegistry* g_scriptObjectRegistry = nullptr;

BaseScriptObject* ScriptObjectRegistry::findById(std::int32_t id) const {
    const auto found = objectsById_.find(id);
    return found == objectsById_.end() ? nullptr : found->second;
}

void ScriptObjectRegistry::bind(BaseScriptObject* object, const void* classKey) {
    // A rebinding moves the object: it is listed under its current class only.
    if (object->boundClass_ != nullptr) {
        const std::int32_t id = object->objectId_;
        unbind(object);
        if (id >= 0) {
            objectsById_[id] = object;
        }
    }
    ClassEntry& entry = classes_[classKey];
    if (entry.objects.empty()) {
        // A look-up that raises counts as no "update".
        LuaValue update = object->luaValue_.getFieldProtected("update");
        if (update.type() == LuaValue::Function) {
            entry.update = std::move(update);
        }
    }
    entry.objects.push_back(object);
    object->boundClass_ = classKey;
    // The object keeps its first id; later bindings hand out none.
    if (object->objectId_ < 0) {
        object->objectId_ = nextId_++;
        objectsById_[object->objectId_] = object;
    }
}

void ScriptObjectRegistry::unbind(BaseScriptObject* object) {
    if (object->boundClass_ != nullptr) {
        const auto entry = classes_.find(object->boundClass_);
        if (entry != classes_.end()) {
            Vector<BaseScriptObject*>& objects = entry->second.objects;
            for (std::size_t i = 0; i < objects.size(); ++i) {
                if (objects[i] == object) {
                    objects[i] = objects.back();
                    objects.pop_back();
                    break;
                }
            }
            if (objects.empty()) {
                classes_.erase(entry);
            }
        }
        object->boundClass_ = nullptr;
    }
    const auto id = objectsById_.find(object->objectId_);
    if (id != objectsById_.end() && id->second == object) {
        objectsById_.erase(id);
    }
}

void ScriptObjectRegistry::runScriptUpdates(double dt) {
    // Classes and their objects are taken as they stand when the walk begins; each object is checked
    // again by id before its call, since an earlier update may have destroyed or rebound it.
    walkClasses_.clear();
    for (const auto& [key, entry] : classes_) {
        walkClasses_.push_back(key);
    }
    const LuaValue frameTime = LuaValue::fromNumber(dt);
    for (std::size_t c = 0; c < walkClasses_.size(); ++c) {
        const void* key = walkClasses_[c];
        const auto entry = classes_.find(key);
        if (entry == classes_.end() || entry->second.update.type() != LuaValue::Function) {
            continue;
        }
        // Held for the walk: the entry may go while its update runs.
        const LuaValue update = entry->second.update;
        walk_.clear();
        for (BaseScriptObject* object : entry->second.objects) {
            walk_.push_back(PendingUpdate{object, object->objectId_});
        }
        for (std::size_t i = 0; i < walk_.size(); ++i) {
            const PendingUpdate pending = walk_[i];
            const auto current = objectsById_.find(pending.id);
            if (current == objectsById_.end() || current->second != pending.object ||
                pending.object->boundClass_ != key) {
                continue;
            }
            if (!pending.object->isInWorld() || !pending.object->isActive()) {
                continue;
            }
            update.call2(pending.object->luaValue_, frameTime);
        }
    }
    walk_.clear();
    walkClasses_.clear();
}

void ScriptObjectRegistry::releaseLuaValues() {
    for (auto& [key, entry] : classes_) {
        entry.update.release();
    }
}

void createScriptObjectRegistry() {
    if (g_scriptObjectRegistry == nullptr) {
        g_scriptObjectRegistry =
            ::new (GlobalStdAllocator<ScriptObjectRegistry>().allocate(1)) ScriptObjectRegistry();
    }
}

void destroyScriptObjectRegistry() {
    if (g_scriptObjectRegistry != nullptr) {
        g_scriptObjectRegistry->~ScriptObjectRegistry();
        GlobalStdAllocator<ScriptObjectRegistry>().deallocate(g_scriptObjectRegistry, 1);
        g_scriptObjectRegistry = nullptr;
    }
}

namespace lua {

namespace {
// A script can make a metatable cycle; the walk gives up where Lua's own look-up would.
constexpr int kMaxMetatableChain = 100;
} // namespace

bool isInstanceOf(lua_State* state, const BaseScriptObject* object, int index) {
    if (lua_type(state, index) != LUA_TTABLE || object->luaValue().type() != LuaValue::Table) {
        return false;
    }
    const int value = index > 0 ? index : lua_gettop(state) + index + 1;
    object->luaValue().push(state);
    for (int depth = 0; depth < kMaxMetatableChain; ++depth) {
        if (lua_rawequal(state, -1, value)) {
            lua_pop(state, 1);
            return true;
        }
        if (lua_getmetatable(state, -1) == 0) {
            break;
        }
        lua_remove(state, -2);
    }
    lua_pop(state, 1);
    return false;
}

bool isInstanceOf(const BaseScriptObject* object, const LuaValue& value) {
    lua_State* state = object->luaValue().state();
    if (state == nullptr || value.type() != LuaValue::Table) {
        return false;
    }
    value.push(state);
    const bool result = isInstanceOf(state, object, -1);
    lua_pop(state, 1);
    return result;
}

} // namespace lua

} // namespace dwen
