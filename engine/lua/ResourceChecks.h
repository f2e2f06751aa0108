#pragma once

#include "engine/lua/LuaValue.h"
#include "engine/resources/ResourceHandle.h"
#include "engine/resources/TextureResource.h"

#include <lua.hpp>

namespace dwen::lua {

// Resource arguments: a full userdata holding a ResourceHandle whose metatable chain reaches the class
// "Resource" (anything else is never cast). Nil gives null; another Lua type raises "invalid lua type!
// expected 7 (userdata), got %d (%s)"; a userdata that is no resource handle raises the object-type
// error. checkResourceHandle returns the handle, loaded or not.
ResourceHandle<Resource>* checkResourceHandle(lua_State* state, int index);
// The loaded resource; "resource (Resource) is not loaded" otherwise.
Resource* checkResource(lua_State* state, int index);
// The same with the entry's kind checked first: "invalid resource type, expected %d (%s), got %d (%s)".
Resource* checkResourceOfKind(lua_State* state, int index, ResourceKind kind);
// An image or render target (nil gives null); any other kind raises the resource-type error with the
// image kind as the expected one.
TextureResource* checkTextureResource(lua_State* state, int index);
// For arguments that take a loaded resource of any kind and use it as a texture: checkResource's errors
// first ("resource (Resource) is not loaded"), then checkTextureResource's kind error.
TextureResource* checkLoadedTexture(lua_State* state, int index);

// A new userdata holding a copy of the handle (one more reference) with the class of the entry's kind
// as metatable; an empty value (nothing pushed) when the id has no entry.
LuaValue pushResourceHandle(lua_State* state, const ResourceHandle<Resource>& handle);
// Pushes the resource's userdata, or nil for null or an entry-less resource; returns 1.
int pushResource(lua_State* state, Resource* resource);

// The "__gc" of the resource classes: runs the handle's destructor, which drops its reference.
int gcScriptResource(lua_State* state);

// The bootstrap's "ResourceHandle" global with its eight functions; made before registerScriptApi.
void installResourceHandleClass(lua_State* state);
// A class with "__gc" and "__eq".
LuaValue newResourceClass(lua_State* state, const char* name);
// Step 2: "Resource" (over "ResourceHandle") and the eleven resource classes.
void registerResourceClasses(lua_State* state);
// Step 6: the Resource module's closures over the resource manager.
void registerResourceModule(lua_State* state);

} // namespace dwen::lua

extern "C" {
int lua_ResourceHandle_link(lua_State* state);
int lua_ResourceHandle_unlink(lua_State* state);
int lua_ResourceHandle_isLinked(lua_State* state);
int lua_ResourceHandle_isLoading(lua_State* state);
int lua_ResourceHandle_isLoaded(lua_State* state);
int lua_ResourceHandle_hasLoadError(lua_State* state);
int lua_ResourceHandle_getLoadError(lua_State* state);
int lua_ResourceHandle_equals(lua_State* state);
int lua_Resource_loadResourceConfiguration(lua_State* state);
int lua_Resource_synchronize(lua_State* state);
}
