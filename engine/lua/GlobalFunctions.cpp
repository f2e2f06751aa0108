#include "engine/lua/GlobalFunctions.h"

#include "engine/app/ScreenSizes.h"
#include "engine/lua/ComponentCreate.h"
#include "engine/lua/JsonLua.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/resources/ImageResourceMetaData.h"
#include "engine/resources/LuaResourceOptions.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Component.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/ScriptScope.h"
#include "engine/scene/WorldNode.h"

#include <memory>

namespace {

using dwen::Component;
using dwen::Map;
using dwen::ResourceHandle;
using dwen::ResourceKind;
using dwen::String;
using dwen::WorldNode;

dwen::ResourceManager& resourceManager(lua_State* state) {
    if (dwen::g_resourceManager == nullptr) {
        luaL_error(state, "Lua object pointer is NULL!");
    }
    return *dwen::g_resourceManager;
}

// Step 5 of the path functions: the userdata of the handle (nil when its entry is gone).
int pushHandle(lua_State* state, const ResourceHandle<dwen::Resource>& handle) {
    dwen::LuaValue value = dwen::lua::pushResourceHandle(state, handle);
    value.push(state);
    return 1;
}

int createFromPath(lua_State* state, ResourceKind kind) {
    dwen::lua::checkArgumentCount(state, 1);
    const char* path = luaL_checkstring(state, 1);
    const Map<String, String> options;
    dwen::ResourceManager& manager = resourceManager(state);
    return pushHandle(state, manager.createRawResourceFromPath(path, options, kind));
}

int getFromPath(lua_State* state, ResourceKind kind) {
    dwen::lua::checkArgumentCount(state, 1);
    const char* path = luaL_checkstring(state, 1);
    const Map<String, String> options;
    dwen::ResourceManager& manager = resourceManager(state);
    return pushHandle(state, manager.getFromPath(path, options, kind));
}

// The Advanced pair: path, parameters and metadata, both tables read and checked before the path is
// looked up (the metadata raises "invalid image meta data format").
int imageFromPathAdvanced(lua_State* state, bool reuseExisting) {
    dwen::lua::checkArgumentCount(state, 3);
    const char* path = luaL_checkstring(state, 1);
    const Map<String, String> options = dwen::lua::readStringTable(state);
    std::unique_ptr<dwen::ImageResourceMetaData> metadata(new dwen::ImageResourceMetaData());
    metadata->readFromLua(state);
    dwen::ResourceManager& manager = resourceManager(state);
    if (reuseExisting && manager.findEntryByPath(path) != nullptr) {
        return pushHandle(state, manager.getFromPath(path, options, ResourceKind::TextureResource));
    }
    return pushHandle(state, manager.createImageFromPathAdvanced(path, options, metadata.release()));
}

WorldNode* checkNode(lua_State* state, int index) {
    return static_cast<WorldNode*>(dwen::lua::requireObject(state, dwen::lua::checkWorldNode(state, index)));
}

// A script's kind number as a component kind; null for numbers outside 32 bits.
Component* createComponentOfNumber(lua_Integer kind) {
    if (kind < INT32_MIN || kind > INT32_MAX) {
        return nullptr;
    }
    return dwen::lua::createComponentOfKind(static_cast<dwen::COMPONENT_TYPE>(kind));
}

// Attaches a new component and pushes it, or nil. The start may destroy it: pushed while its memory is held
// (nil once destroyed). A refused one is destroyed, unless a script it ran attached it elsewhere meanwhile.
int attachNew(lua_State* state, WorldNode* node, Component* component) {
    const dwen::ScriptScope scope;
    if (zund::IsFailure(node->addComponent(component))) {
        if (component->node() == nullptr) {
            dwen::destroyComponent(component);
        }
        lua_pushnil(state);
        return 1;
    }
    return dwen::lua::pushObject(state, component);
}

} // namespace

namespace dwen::lua {

void registerGlobalFunctions(lua_State* state) {
    static const struct {
        const char* name;
        lua_CFunction function;
    } kBefore[] = {
        {"getScreenSize", lua_global_getScreenSize},
        {"createImageFromPath", lua_global_createImageFromPath},
        {"createImageFromPathAdvanced", lua_global_createImageFromPathAdvanced},
        {"createRenderTargetFromPath", lua_global_createRenderTargetFromPath},
        {"createSoundFromPath", lua_global_createSoundFromPath},
        {"createFontFromPath", lua_global_createFontFromPath},
        {"createRawResourceFromPath", lua_global_createRawResourceFromPath},
        {"getImageFromPath", lua_global_getImageFromPath},
        {"getImageFromPathAdvanced", lua_global_getImageFromPathAdvanced},
        {"getRenderTargetFromPath", lua_global_getRenderTargetFromPath},
        {"getSoundFromPath", lua_global_getSoundFromPath},
        {"getFontFromPath", lua_global_getFontFromPath},
        {"getRawResourceFromPath", lua_global_getRawResourceFromPath},
    },
      kAfter[] = {
          {"createWorldNode", lua_global_createWorldNode},
          {"createComponentFromType", lua_global_createComponentFromType},
          {"addNewComponentToNode", lua_global_addNewComponentToNode},
          {"addNewScriptComponentToNode", lua_global_addNewScriptComponentToNode},
          {"removeAndDestroyComponentFromNode", lua_global_removeAndDestroyComponentFromNode},
      };
    for (const auto& global : kBefore) {
        setGlobal(state, global.name, LuaValue::fromFunction(state, global.function));
    }
    registerJsonFunctions(state);
    for (const auto& global : kAfter) {
        setGlobal(state, global.name, LuaValue::fromFunction(state, global.function));
    }
}

} // namespace dwen::lua

extern "C" {

int lua_global_getScreenSize(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const lua_Integer screen = lua_tointeger(state, 1);
    const dwen::gfx::ScreenSize size = screen < INT32_MIN || screen > INT32_MAX
                                           ? dwen::gfx::ScreenSize{0, 0}
                                           : dwen::gfx::getScreenSize(static_cast<std::int32_t>(screen));
    lua_pushnumber(state, size.width);
    lua_pushnumber(state, size.height);
    return 2;
}

int lua_global_createImageFromPath(lua_State* state) {
    return createFromPath(state, ResourceKind::TextureResource);
}

int lua_global_createImageFromPathAdvanced(lua_State* state) {
    return imageFromPathAdvanced(state, false);
}

int lua_global_createRenderTargetFromPath(lua_State* state) {
    return createFromPath(state, ResourceKind::RenderTargetResource);
}

int lua_global_createSoundFromPath(lua_State* state) {
    return createFromPath(state, ResourceKind::SoundResource);
}

int lua_global_createFontFromPath(lua_State* state) {
    return createFromPath(state, ResourceKind::FontResource);
}

int lua_global_createRawResourceFromPath(lua_State* state) {
    return createFromPath(state, ResourceKind::RawResource);
}

int lua_global_getImageFromPath(lua_State* state) {
    return getFromPath(state, ResourceKind::TextureResource);
}

int lua_global_getImageFromPathAdvanced(lua_State* state) {
    return imageFromPathAdvanced(state, true);
}

int lua_global_getRenderTargetFromPath(lua_State* state) {
    return getFromPath(state, ResourceKind::RenderTargetResource);
}

int lua_global_getSoundFromPath(lua_State* state) {
    return getFromPath(state, ResourceKind::SoundResource);
}

int lua_global_getFontFromPath(lua_State* state) {
    return getFromPath(state, ResourceKind::FontResource);
}

int lua_global_getRawResourceFromPath(lua_State* state) {
    return getFromPath(state, ResourceKind::RawResource);
}

int lua_global_createWorldNode(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const String name = dwen::lua::toString(state, 1);
    return dwen::lua::pushObject(state, WorldNode::createNamed(name.c_str()));
}

int lua_global_createComponentFromType(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const lua_Integer kind = luaL_checkinteger(state, 1);
    Component* component = createComponentOfNumber(kind);
    return dwen::lua::pushObject(state, component);
}

int lua_global_addNewComponentToNode(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    WorldNode* node = checkNode(state, 1);
    const lua_Integer kind = luaL_checkinteger(state, 2);
    Component* component = createComponentOfNumber(kind);
    if (component == nullptr) {
        lua_pushnil(state);
        return 1;
    }
    return attachNew(state, node, component);
}

int lua_global_addNewScriptComponentToNode(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    WorldNode* node = checkNode(state, 1);
    const char* className = luaL_checkstring(state, 2);
    Component* component = dwen::lua::createComponentOfKind(dwen::COMPONENT_TYPE_SCRIPT);
    if (component == nullptr) {
        lua_pushnil(state);
        return 1;
    }
    // Bound before attaching, so that the start an attachment to a node of the world gives runs the
    // script class's "start". An unknown class leaves a plain ScriptComponent.
    component->bindScriptClass(className);
    return attachNew(state, node, component);
}

int lua_global_removeAndDestroyComponentFromNode(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    WorldNode* node = checkNode(state, 1);
    auto* component =
        static_cast<Component*>(dwen::lua::requireObject(state, dwen::lua::checkComponent(state, 2)));
    // Another node's component stays where it is, running.
    if (component->node() != node) {
        return 0;
    }
    // Detaching stops a started component, whose stop may destroy it first; it cannot attach it anywhere
    // meanwhile, so only a detached component is destroyed. Asked from one of its own hooks, it is destroyed
    // when that hook returns, after the stop a start hook owes (settleComponent).
    const dwen::ScriptScope scope;
    component->markDestroying();
    if (zund::IsSuccess(node->removeComponent(component)) && component->node() == nullptr &&
        !component->isInHook()) {
        dwen::destroyComponent(component);
    }
    return 0;
}

} // extern "C"
