/*
 * Provides a gtest fixture that builds the full scene and resource stack on a Lua state: factory
 * registries, a resource manager rooted in a fresh temporary directory, the world, sampler states,
 * a sprite batcher, the script runner and the script object registry. It then loads a small
 * resource database and exposes the loaded resources as Lua globals. Tests create components from
 * Lua through made, which records each one so TearDown can destroy them before the systems they
 * use. value, expectValues and expectErrors check results or error text as strings, and destroyNow
 * removes a component early while Lua still holds its table. TearDown tears the stack down in
 * reverse and closes the Lua state before the resource manager.
 */
#pragma once

#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/lua/tests/LuaStateFixture.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SpriteResources.h"
#include "engine/resources/render/SamplerState.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/resources/tests/FakeTexture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/ScriptComponent.h"
#include "engine/scene/VisualComponentFactories.h"
#include "engine/scene/World.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace dwen::testing {

// A Lua expression and its value as tostring gives it, or a part of the error it raises.
struct BindingCase {
    const char* code;
    const char* expected;
};

// The component bindings over loaded resources: a 128 x 64 texture "t" (no GL), sprites "plain" (32 x 32,
// pivot 16, 8) and "trim" (30 x 40 cut from 50 x 60), a sheet with "a" (32 x 32) and "b" (16 x 8), and
// the animations "three" (a 0.1 s, b 0.25 s, a 0.05 s) and "one" (b 0.1 s), as the Lua globals t, plain,
// trim, three and one; "unloaded" is a texture that was never requested.
class ComponentBindingsTest : public LuaStateTest {
protected:
    void SetUp() override {
        LuaStateTest::SetUp();
        char pattern[] = "/tmp/dwen-component-lua-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so pattern then holds the unique directory name.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        createFactoryRegistries();
        ASSERT_EQ(registerVisualComponentFactories(), 0u);
        ASSERT_EQ(registerScriptComponentFactory(), 0u);
        // A fake texture factory stands in for real textures, so no GL context is needed.
        g_resourceFactoryRegistry->registerFactory(
            newFactory<ResourceFactory<Resource, FakeTexture>>(1u, zund::g_globalAllocator, 16u));
        ASSERT_EQ(registerSpriteResourceFactories(), 0u);
        createResourceManager();
        // Points at the string owned by directory_, which must outlive the manager.
        g_resourceManager->resourceRoot = directory_.c_str();
        ASSERT_EQ(g_resourceManager->startLoadingWorkers(), 0u);
        ASSERT_EQ(createWorld(), 0u);
        gfx::createSamplerStates();
        ASSERT_EQ(gfx::createSpriteBatcherObject(), 0u);
        createScriptRunner();
        // The runner works on the fixture's state. The pointer is cleared again in TearDown before
        // the runner is destroyed.
        g_scriptRunner->state = state_;
        createScriptObjectRegistry();
        lua::installResourceHandleClass(state_);
        lua::registerScriptApi(state_);
        // Must come last: loading needs the registered factories, the running workers and the
        // installed resource-handle class.
        loadResources();
    }
    void TearDown() override {
        for (Component* component : made_) {
            // A component is deleted only when its script object is destroyed successfully.
            // Otherwise it is left alone.
            if (zund::IsSuccess(component->destroyScriptObject())) {
                delete component;
            }
        }
        made_.clear();
        for (ResourceHandle<Resource>& handle : handles_) {
            // Handles are unbound before the world and the manager go away.
            handle.bind(nullptr);
        }
        destroyWorld();
        gfx::destroySpriteBatcher();
        gfx::destroySamplerStates();
        // Lua values held by the registry are released while the state is still open.
        g_scriptObjectRegistry->releaseLuaValues();
        destroyScriptObjectRegistry();
        g_scriptRunner->state = nullptr;
        destroyScriptRunner();
        // Resource userdata release their handles here, while the manager lives.
        lua_close(state_);
        state_ = nullptr;
        destroyResourceManager();
        destroyFactoryRegistries();
        std::filesystem::remove_all(directory_);
        LuaStateTest::TearDown();
    }

    // Runs `code` that returns a component table; the component is destroyed at the end of the test.
    template <class T> T* made(const char* code) {
        // The chunk must leave a table on top of the stack; an error message or any other value is
        // reported as a failure and gives nullptr.
        if (luaL_dostring(state_, code) != 0 || !lua_istable(state_, -1)) {
            ADD_FAILURE() << code << ": "
                          << (lua_isstring(state_, -1) ? lua_tostring(state_, -1) : "no table");
            lua_settop(state_, 0);
            return nullptr;
        }
        lua_getfield(state_, -1, "_ptr");
        // The table's _ptr field is taken as a T* as it stands, with no type check, so T must
        // match the component the chunk created.
        T* component = static_cast<T*>(lua_touserdata(state_, -1));
        lua_settop(state_, 0);
        made_.push_back(component);
        return component;
    }
    // The value of a chunk that returns one result, as tostring gives it, or the error message.
    std::string value(const std::string& code) {
        // code is pasted inside tostring(...), so it must be a single expression whose first value
        // is the one wanted.
        const std::string chunk = "return tostring(" + code + ")";
        if (luaL_dostring(state_, chunk.c_str()) != 0) {
            std::string message = lua_tostring(state_, -1);
            lua_settop(state_, 0);
            return message;
        }
        std::string result = lua_tostring(state_, -1);
        lua_settop(state_, 0);
        return result;
    }
    void expectValues(const std::vector<BindingCase>& cases) {
        for (const BindingCase& row : cases) {
            EXPECT_EQ(value(row.code), row.expected) << row.code;
        }
    }
    void expectErrors(const std::vector<BindingCase>& cases) {
        for (const BindingCase& row : cases) {
            const std::string result = value(row.code);
            // Only a substring of the error text has to match, so line prefixes from Lua do not
            // matter.
            EXPECT_NE(result.find(row.expected), std::string::npos) << row.code << " -> " << result;
        }
    }
    // Destroys a component while Lua keeps its table.
    void destroyNow(Component* component) {
        for (Component*& entry : made_) {
            // Deletes the component and swap-removes it from made_, so TearDown will not destroy
            // it again. If destroyScriptObject fails, the component stays listed.
            if (entry == component && zund::IsSuccess(component->destroyScriptObject())) {
                delete component;
                entry = made_.back();
                made_.pop_back();
                return;
            }
        }
    }

    std::string directory_;

private:
    // The temporary stream is flushed and closed at the end of the statement.
    void write(const char* name, const char* text) { std::ofstream(directory_ + "/" + name) << text; }
    void loadResources() {
        write("t.json", "x");
        write("plain.json", R"({"textureId": "t", "textureFrame": [0, 0, 32, 32], "pivot": [16, 8]})");
        write("trim.json", R"({"textureId": "t", "textureFrame": [10, 20, 30, 40], "pivot": [25, 15],
            "sourceSize": [50, 60], "sourceOffset": [5, 8]})");
        write("sheet.json", R"({"texture": {"id": "t", "width": 128, "height": 64}, "sprites": {
            "a": {"textureFrame": [0, 0, 32, 32], "sourceSize": [32, 32], "sourceOffset": [0, 0], "pivot": [16, 16]},
            "b": {"textureFrame": [32, 0, 16, 8], "sourceSize": [16, 8], "sourceOffset": [0, 0], "pivot": [0, 0]}}})");
        write("three.json", R"({"sprite_sheet": "sheet", "frames": [[100, "a"], [250, "b"], [50, "a"]]})");
        write("one.json", R"({"sprite_sheet": "sheet", "frames": [[100, "b"]]})");
        // Group g lists the six loaded resources. "u" sits alone in group "never" and is never
        // requested, so it stays unloaded.
        write("dependencies.json", R"({"resources": [
            {"id": "t", "type": "TextureResource", "path": "t.json", "groupId": "g"},
            {"id": "plain", "type": "SpriteResource", "path": "plain.json", "groupId": "g",
             "dependencies": [{"id": "t", "refCount": 1}]},
            {"id": "trim", "type": "SpriteResource", "path": "trim.json", "groupId": "g",
             "dependencies": [{"id": "t", "refCount": 1}]},
            {"id": "sheet", "type": "SpriteSheet", "path": "sheet.json", "groupId": "g",
             "dependencies": [{"id": "t", "refCount": 1}]},
            {"id": "three", "type": "SpriteAnimationResource", "path": "three.json", "groupId": "g",
             "dependencies": [{"id": "sheet", "refCount": 1}]},
            {"id": "one", "type": "SpriteAnimationResource", "path": "one.json", "groupId": "g",
             "dependencies": [{"id": "sheet", "refCount": 1}]},
            {"id": "u", "type": "TextureResource", "path": "t.json", "groupId": "never"}],
            "resourceGroups": [{"id": "g", "resourceCount": 6, "minRefCount": 0},
                               {"id": "never", "resourceCount": 1, "minRefCount": 0}]})");
        const std::string database = directory_ + "/dependencies.json";
        ASSERT_EQ(g_resourceManager->loadDatabase(database.c_str()), 0u);
        const char* names[] = {"t", "plain", "trim", "three", "one"};
        handles_.resize(std::size(names));
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const Identifier id = g_identifierTable->intern(names[i]);
            handles_[i].setId(id);
            // Each handle gets its id before requestResource, so the manager knows what to fill
            // in.
            ASSERT_EQ(g_resourceManager->requestResource(id, &handles_[i]), 0u);
        }
        // Waits for the workers so every handle is bound before the checks below.
        g_resourceManager->synchronize();
        for (std::size_t i = 0; i < std::size(names); ++i) {
            ASSERT_NE(handles_[i].get(), nullptr) << names[i];
            lua::pushResource(state_, handles_[i].get());
            lua_setglobal(state_, names[i]);
        }
        ResourceHandle<Resource> unloaded;
        unloaded.setId(g_identifierTable->intern("u"));
        // Pushed as a handle rather than a resource, since there is no loaded resource to push.
        lua::setGlobal(state_, "unloaded", lua::pushResourceHandle(state_, unloaded));
    }

    std::vector<ResourceHandle<Resource>> handles_;
    std::vector<Component*> made_;
};

} // namespace dwen::testing
