// Resource userdata: the checks, pushing, collection, and the resource classes of the script API.
#include "engine/lua/ResourceChecks.h"

#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/resources/ResourceManager.h"

#include <new>

namespace dwen::lua {

namespace {

using Handle = ResourceHandle<Resource>;

// True when the value's metatable chain reaches the global "Resource" table (at most 100 steps, so a
// script-made cycle cannot loop).
bool reachesResourceClass(lua_State* state, int index) {
    // On a full userdata, lua_objlen gives the size of its block. A block of any other size cannot
    // hold a Handle, so it is refused before any metatable is walked.
    if (lua_objlen(state, index) != sizeof(Handle)) {
        return false;
    }
    // The class is looked up by table identity on every call. If a script replaces or removes the
    // global "Resource", no userdata passes.
    lua_getglobal(state, "Resource");
    const void* resourceClass = lua_istable(state, -1) ? lua_topointer(state, -1) : nullptr;
    lua_pop(state, 1);
    if (resourceClass == nullptr || lua_getmetatable(state, index) == 0) {
        return false;
    }
    bool found = false;
    // Each step pushes the next metatable and removes the previous one, so exactly one value is
    // left to pop whichever way the loop ends. For a render target the walk is
    // RenderTargetResource, then TextureResource, then Resource, found at step 2.
    for (int step = 0; step < 100 && !found; ++step) {
        if (lua_topointer(state, -1) == resourceClass) {
            found = true;
        } else if (lua_getmetatable(state, -1) == 0) {
            break;
        } else {
            lua_remove(state, -2);
        }
    }
    lua_pop(state, 1);
    return found;
}

// Null when there is no manager or the lookup fails. Callers treat that as "no entry" rather than
// as an error.
ResourceEntry* entryOf(Identifier id) {
    ResourceEntry* entry = nullptr;
    if (g_resourceManager == nullptr || zund::IsFailure(g_resourceManager->getEntry(id, &entry))) {
        return nullptr;
    }
    return entry;
}

// The handle's resource when its entry carries the handle's id.
ResourceEntry* linkedEntry(const Handle* handle) {
    // A handle whose resource is gone, has no entry, or has an entry with a different id counts as
    // unlinked. isLinked, the load queries and every loaded check go through this test.
    Resource* resource = handle->get();
    if (resource == nullptr || resource->entry() == nullptr || resource->entry()->id != handle->id()) {
        return nullptr;
    }
    return resource->entry();
}

// The kind check runs before the loaded check, so a handle of the wrong kind reports the kind
// error even when it is unloaded. An id with no entry skips the kind check and is then judged only
// by linkedEntry. kindName is used only in the message.
Resource* checkLoaded(lua_State* state, int index, const char* kindName, ResourceKind* kind) {
    Handle* handle = checkResourceHandle(state, index);
    if (handle == nullptr) {
        return nullptr;
    }
    if (kind != nullptr) {
        const ResourceEntry* entry = entryOf(handle->id());
        if (entry != nullptr && entry->kind != *kind) {
            luaL_error(state, "invalid resource type, expected %d (%s), got %d (%s)", static_cast<int>(*kind),
                       resourceKindName(*kind), static_cast<int>(entry->kind), resourceKindName(entry->kind));
        }
    }
    const ResourceEntry* entry = linkedEntry(handle);
    if (entry == nullptr || !entry->group->isLoaded()) {
        luaL_error(state, "resource (%s) is not loaded", kindName);
    }
    return handle->get();
}

// Checks the exact argument count first, then self. A nil self raises an error because every
// handle method needs a handle.
Handle* selfHandle(lua_State* state, int count) {
    checkArgumentCount(state, count);
    Handle* handle = checkResourceHandle(state, 1);
    if (handle == nullptr) {
        luaL_error(state, "Lua object pointer is NULL!");
    }
    return handle;
}

} // namespace

// Nil gives null so that optional arguments can be absent. Any other non-userdata type raises an
// error naming the type code and name, for example 4 for a string.
Handle* checkResourceHandle(lua_State* state, int index) {
    const int type = lua_type(state, index);
    if (type == LUA_TNIL) {
        return nullptr;
    }
    if (type != LUA_TUSERDATA) {
        luaL_error(state, "invalid lua type! expected %d (userdata), got %d (%s)", LUA_TUSERDATA, type,
                   typeName(type));
    }
    if (!reachesResourceClass(state, index)) {
        luaL_error(state, "invalid object type, expected %s, got %s",
                   baseObjectTypeName(BASE_OBJECT_TYPE::RESOURCE_HANDLE), "userdata");
    }
    // Casting is done only after the size and class checks, so the block is one that
    // pushResourceHandle built.
    return static_cast<Handle*>(lua_touserdata(state, index));
}

Resource* checkResource(lua_State* state, int index) {
    return checkLoaded(state, index, "Resource", nullptr);
}

Resource* checkResourceOfKind(lua_State* state, int index, ResourceKind kind) {
    return checkLoaded(state, index, resourceKindName(kind), &kind);
}

// The expected kind comes from the entry itself: RenderTargetResource when the entry has that
// kind, otherwise TextureResource. A sound handle therefore fails with the texture kind named as
// expected.
TextureResource* checkTextureResource(lua_State* state, int index) {
    const Handle* handle = checkResourceHandle(state, index);
    if (handle == nullptr) {
        return nullptr;
    }
    const ResourceEntry* entry = entryOf(handle->id());
    const ResourceKind kind = entry != nullptr && entry->kind == ResourceKind::RenderTargetResource
                                  ? ResourceKind::RenderTargetResource
                                  : ResourceKind::TextureResource;
    return static_cast<TextureResource*>(checkResourceOfKind(state, index, kind));
}

// checkResource runs first, so an unloaded handle reports the generic "Resource" message before
// any kind error. The handle is checked twice as a result.
TextureResource* checkLoadedTexture(lua_State* state, int index) {
    if (checkResource(state, index) == nullptr) {
        return nullptr;
    }
    return checkTextureResource(state, index);
}

// When the id has no entry, this returns an empty value and leaves the stack as it was. Otherwise
// the metatable is the global class named after the entry's kind.
LuaValue pushResourceHandle(lua_State* state, const Handle& handle) {
    const ResourceEntry* entry = entryOf(handle.id());
    if (entry == nullptr) {
        return LuaValue();
    }
    void* block = lua_newuserdata(state, sizeof(Handle));
    // A placement-new copy, so the userdata holds its own reference. gcScriptResource runs the
    // matching destructor.
    new (block) Handle(handle);
    lua_getglobal(state, resourceKindName(entry->kind));
    lua_setmetatable(state, -2);
    // The value keeps the userdata alive after the pop. The net stack is unchanged, and the caller
    // decides whether to push the value.
    LuaValue value = LuaValue::fromStack(state, -1);
    lua_pop(state, 1);
    return value;
}

// A temporary handle is built from the entry's id and bound to the resource. The userdata keeps
// its own copy, and the temporary is destroyed on return.
int pushResource(lua_State* state, Resource* resource) {
    if (resource == nullptr || resource->entry() == nullptr) {
        lua_pushnil(state);
        return 1;
    }
    Handle handle(resource->entry()->id);
    handle.bind(resource);
    const LuaValue value = pushResourceHandle(state, handle);
    // Nil covers the case where entryOf found no entry for the id.
    if (value.isNil()) {
        lua_pushnil(state);
    } else {
        value.push(state);
    }
    return 1;
}

// The size check guards the cast. The destructor runs in place, and Lua frees the block itself.
int gcScriptResource(lua_State* state) {
    if (lua_type(state, 1) == LUA_TUSERDATA && lua_objlen(state, 1) == sizeof(Handle)) {
        static_cast<Handle*>(lua_touserdata(state, 1))->~Handle();
    }
    return 0;
}

// Both metamethods go on the class table, which pushResourceHandle sets as the metatable of the
// kind's userdata.
LuaValue newResourceClass(lua_State* state, const char* name) {
    LuaValue table = newClass(state, name);
    setFunction(table, "__gc", gcScriptResource);
    setFunction(table, "__eq", lua_ResourceHandle_equals);
    return table;
}

// Must exist before registerResourceClasses, which sets this global as the metatable of
// "Resource".
void installResourceHandleClass(lua_State* state) {
    const LuaValue table = newClass(state, "ResourceHandle");
    setFunction(table, "link", lua_ResourceHandle_link);
    setFunction(table, "unlink", lua_ResourceHandle_unlink);
    setFunction(table, "isLinked", lua_ResourceHandle_isLinked);
    setFunction(table, "isLoading", lua_ResourceHandle_isLoading);
    setFunction(table, "isLoaded", lua_ResourceHandle_isLoaded);
    setFunction(table, "hasLoadError", lua_ResourceHandle_hasLoadError);
    setFunction(table, "getLoadError", lua_ResourceHandle_getLoadError);
    setFunction(table, "equals", lua_ResourceHandle_equals);
}

// Uses two passes like the object classes: every class is created, then each one is linked to its
// base. RenderTargetResource and ImageResource sit under TextureResource; every other class sits
// under Resource.
void registerResourceClasses(lua_State* state) {
    struct Row {
        const char* name;
        const char* base;
    };
    static constexpr Row kClasses[] = {
        {"TextureResource", "Resource"},       {"SpriteSheet", "Resource"},     {"SpriteResource", "Resource"},
        {"SpriteAnimationResource", "Resource"}, {"FontResource", "Resource"}, {"RenderTargetResource", "TextureResource"},
        {"Scene", "Resource"},                 {"SceneAnimation", "Resource"},  {"SoundResource", "Resource"},
        {"ImageResource", "TextureResource"},  {"RawResource", "Resource"},
    };
    // This links "Resource" to "ResourceHandle", one step beyond the class that
    // reachesResourceClass walks toward.
    newClass(state, "Resource").setMetatable(LuaValue::fromGlobal(state, "ResourceHandle"));
    for (const Row& row : kClasses) {
        newResourceClass(state, row.name);
    }
    for (const Row& row : kClasses) {
        LuaValue::fromGlobal(state, row.name).setMetatable(LuaValue::fromGlobal(state, row.base));
    }
}

// The manager is captured as a light-userdata upvalue when this runs, so the closures do not see a
// later change to g_resourceManager.
void registerResourceModule(lua_State* state) {
    const LuaValue resource = getOrCreateClass(state, "Resource");
    const LuaValue manager = LuaValue::fromLightUserdata(g_resourceManager);
    resource.setField("loadResourceConfiguration",
                      LuaValue::fromClosure(state, lua_Resource_loadResourceConfiguration, manager));
    resource.setField("synchronize", LuaValue::fromClosure(state, lua_Resource_synchronize, manager));
}

} // namespace dwen::lua

using dwen::lua::selfHandle;

// Pushes the manager's result code as a number, or kResultNoEntry when there is no manager.
extern "C" int lua_ResourceHandle_link(lua_State* state) {
    auto* handle = selfHandle(state, 1);
    const zund::Result result = dwen::g_resourceManager != nullptr
                                    ? dwen::g_resourceManager->requestResource(handle->id(), handle)
                                    : dwen::kResultNoEntry;
    lua_pushnumber(state, static_cast<double>(result));
    return 1;
}

// Drops the handle's link and returns no values.
extern "C" int lua_ResourceHandle_unlink(lua_State* state) {
    selfHandle(state, 1)->reset();
    return 0;
}

extern "C" int lua_ResourceHandle_isLinked(lua_State* state) {
    lua_pushboolean(state, dwen::lua::linkedEntry(selfHandle(state, 1)) != nullptr);
    return 1;
}

// True when any entry in the handle's group has a pending load, not only this handle's entry. An
// unlinked handle gives false.
extern "C" int lua_ResourceHandle_isLoading(lua_State* state) {
    const dwen::ResourceEntry* entry = dwen::lua::linkedEntry(selfHandle(state, 1));
    bool loading = false;
    if (entry != nullptr) {
        for (const dwen::ResourceEntry* member : entry->group->entries) {
            loading = loading || member->pendingOp == dwen::ResourcePendingOp::Load;
        }
    }
    lua_pushboolean(state, loading);
    return 1;
}

// Reports the loaded state of the whole group, or false when the handle is unlinked.
extern "C" int lua_ResourceHandle_isLoaded(lua_State* state) {
    const dwen::ResourceEntry* entry = dwen::lua::linkedEntry(selfHandle(state, 1));
    lua_pushboolean(state, entry != nullptr && entry->group->isLoaded());
    return 1;
}

// True only for a linked handle whose last load result is a failure code.
extern "C" int lua_ResourceHandle_hasLoadError(lua_State* state) {
    const dwen::ResourceEntry* entry = dwen::lua::linkedEntry(selfHandle(state, 1));
    lua_pushboolean(state, entry != nullptr && zund::IsFailure(entry->lastLoadResult));
    return 1;
}

// Pushes the last load result as a number, or 0 when the handle is unlinked.
extern "C" int lua_ResourceHandle_getLoadError(lua_State* state) {
    const dwen::ResourceEntry* entry = dwen::lua::linkedEntry(selfHandle(state, 1));
    lua_pushnumber(state, entry != nullptr ? static_cast<double>(entry->lastLoadResult) : 0.0);
    return 1;
}

// Takes exactly two arguments and compares only the ids' index fields. A nil second argument is
// compared as -1.
extern "C" int lua_ResourceHandle_equals(lua_State* state) {
    const auto* self = selfHandle(state, 2);
    const auto* other = dwen::lua::checkResourceHandle(state, 2);
    const std::int32_t otherId = other != nullptr ? other->id().index : -1;
    lua_pushboolean(state, self->id().index == otherId);
    return 1;
}

// Converts argument 1 to a string and pushes the manager's result code, or kResultNoEntry when the
// captured manager is null.
extern "C" int lua_Resource_loadResourceConfiguration(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    auto* manager = static_cast<dwen::ResourceManager*>(dwen::lua::getUpvalueUserdata(state));
    const dwen::String path = dwen::lua::toString(state, 1);
    const zund::Result result = manager != nullptr ? manager->loadDatabase(path.c_str()) : dwen::kResultNoEntry;
    lua_pushnumber(state, static_cast<double>(result));
    return 1;
}

// Takes no arguments and does nothing when the captured manager is null.
extern "C" int lua_Resource_synchronize(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 0);
    auto* manager = static_cast<dwen::ResourceManager*>(dwen::lua::getUpvalueUserdata(state));
    if (manager != nullptr) {
        manager->synchronize();
    }
    return 0;
}
