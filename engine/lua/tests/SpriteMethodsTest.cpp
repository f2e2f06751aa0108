/*
 * Tests the Lua methods of sprite and sprite-animation resources that are loaded through the
 * resource manager, with a fake texture factory so no GL context is needed. SetUp builds a
 * temporary resource root and the factory registries, starts the loading workers, and opens a Lua
 * state that allocates through lua::allocate. It also attaches the script runner, the object
 * registry, the resource handle class and the script API to that state. The test writes JSON files
 * and a dependency database, requests two resources, waits for them, and exposes them to Lua as
 * globals. TearDown takes things down roughly in reverse: first the handles and stored Lua values,
 * then the state and the manager.
 */
#include "engine/lua/LuaAllocate.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SpriteResources.h"
#include "engine/resources/tests/FakeTexture.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/tests/EngineDataFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace dwen {
namespace {

// A trimmed sprite on a texture without GL, loaded through the manager and handed to Lua.
class SpriteMethods : public testing::EngineDataTest {
protected:
    void SetUp() override {
        EngineDataTest::SetUp();
        char pattern[] = "/tmp/dwen-sprite-lua-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        createFactoryRegistries();
        g_resourceFactoryRegistry->registerFactory(
            newFactory<ResourceFactory<Resource, testing::FakeTexture>>(1u, zund::g_globalAllocator, 16u));
        ASSERT_EQ(registerSpriteResourceFactories(), 0u);
        createResourceManager();
        g_resourceManager->resourceRoot = directory_.c_str();
        ASSERT_EQ(g_resourceManager->startLoadingWorkers(), 0u);
        // Passing lua::allocate routes every allocation the Lua state makes through the engine's
        // global allocator.
        state_ = lua_newstate(lua::allocate, nullptr);
        luaL_openlibs(state_);
        lua::takeTracebackHandlerRef(state_);
        createScriptRunner();
        g_scriptRunner->state = state_;
        createScriptObjectRegistry();
        lua::installResourceHandleClass(state_);
        lua::registerScriptApi(state_);
    }
    void TearDown() override {
        // The handles are unbound first, so the resources are released while the manager still
        // exists.
        sprite_.bind(nullptr);
        animation_.bind(nullptr);
        // The registry's stored Lua values are released while the state is still open.
        g_scriptObjectRegistry->releaseLuaValues();
        destroyScriptObjectRegistry();
        g_scriptRunner->state = nullptr;
        destroyScriptRunner();
        // The state is closed only after the runner has been detached and destroyed.
        lua_close(state_);
        destroyResourceManager();
        destroyFactoryRegistries();
        std::filesystem::remove_all(directory_);
        EngineDataTest::TearDown();
    }
    // On failure, the error message is copied from the top of the stack and popped. On success,
    // the stack is cleared so returned values do not pile up across calls.
    std::string run(const char* code) {
        if (luaL_dostring(state_, code) != 0) {
            std::string message = lua_tostring(state_, -1);
            lua_pop(state_, 1);
            return message;
        }
        lua_settop(state_, 0);
        return "";
    }

    std::string directory_;
    lua_State* state_ = nullptr;
    ResourceHandle<Resource> sprite_;
    ResourceHandle<Resource> animation_;
};

TEST_F(SpriteMethods, TrimmedSpriteAndAnimation) {
    std::ofstream(directory_ + "/t.json") << "x";
    // The sprite is trimmed: a 30 by 40 texture frame inside a 50 by 60 source, so getSize returns
    // 50 60 and getPivot returns the pixel pivot 25 30.
    std::ofstream(directory_ + "/s.json") << R"({"textureId": "t", "textureFrame": [10, 20, 30, 40],
        "pivot": [25, 30], "sourceSize": [50, 60], "sourceOffset": [5, 8]})";
    std::ofstream(directory_ + "/sheet.json") << R"({"texture": {"id": "t", "width": 128, "height": 64}, "sprites": {
        "a": {"textureFrame": [0, 0, 32, 32], "sourceSize": [32, 32], "sourceOffset": [0, 0], "pivot": [16, 16]}}})";
    // Three frames make getFrameCount return 3.
    std::ofstream(directory_ + "/anim.json") << R"({"sprite_sheet": "sheet", "frames": [[100, "a"], [250, "a"], [50, "a"]]})";
    const std::string path = directory_ + "/dependencies.json";
    // Each resource has its own group; s and sheet depend on t, and anim depends on sheet.
    std::ofstream(path) << R"({"resources": [
        {"id": "t", "type": "TextureResource", "path": "t.json", "groupId": "gt"},
        {"id": "s", "type": "SpriteResource", "path": "s.json", "groupId": "gs",
         "dependencies": [{"id": "t", "refCount": 1}]},
        {"id": "sheet", "type": "SpriteSheet", "path": "sheet.json", "groupId": "gh",
         "dependencies": [{"id": "t", "refCount": 1}]},
        {"id": "anim", "type": "SpriteAnimationResource", "path": "anim.json", "groupId": "ga",
         "dependencies": [{"id": "sheet", "refCount": 1}]}],
        "resourceGroups": [{"id": "gt", "resourceCount": 1, "minRefCount": 0},
                           {"id": "gs", "resourceCount": 1, "minRefCount": 0},
                           {"id": "gh", "resourceCount": 1, "minRefCount": 0},
                           {"id": "ga", "resourceCount": 1, "minRefCount": 0}]})";
    ASSERT_EQ(g_resourceManager->loadDatabase(path.c_str()), 0u);
    const Identifier id = g_identifierTable->intern("s");
    sprite_.setId(id);
    ASSERT_EQ(g_resourceManager->requestResource(id, &sprite_), 0u);
    const Identifier animId = g_identifierTable->intern("anim");
    animation_.setId(animId);
    ASSERT_EQ(g_resourceManager->requestResource(animId, &animation_), 0u);
    // synchronize waits for the queued requests, so both handles are bound when checked.
    g_resourceManager->synchronize();
    ASSERT_NE(sprite_.get(), nullptr);
    ASSERT_NE(animation_.get(), nullptr);
    lua::pushResource(state_, sprite_.get());
    lua_setglobal(state_, "s");
    lua::pushResource(state_, animation_.get());
    lua_setglobal(state_, "anim");

    EXPECT_EQ(run("assert(anim:getFrameCount() == 3)"), "");
    EXPECT_EQ(run("local w, h = s:getSize() ; assert(w == 50 and h == 60, w .. ' ' .. h)"), "");
    EXPECT_EQ(run("local x, y = s:getPivot() ; assert(math.abs(x - 25) < 1e-4 and math.abs(y - 30) < 1e-4, x .. ' ' .. y)"),
              "");
    // The texture reached through the sprite carries the TextureResource metatable and reports 128
    // by 64.
    EXPECT_EQ(run("local t = s:getTextureResource() ; assert(getmetatable(t) == TextureResource) ; "
                  "local w, h = t:getSize() ; assert(w == 128 and h == 64)"),
              "");
    // The texture methods refuse other kinds instead of reaching operations they lack.
    EXPECT_NE(run("TextureResource.getSize(s)").find("invalid resource type, expected 1 (TextureResource), got 10"),
              std::string::npos);
    // A nil self is refused before any resource is touched.
    EXPECT_NE(run("SpriteResource.getSize(nil)").find("Lua object pointer is NULL!"), std::string::npos);
    // The Lua references are dropped and collected here, so the state no longer refers to the
    // resources when TearDown unbinds the handles.
    lua_pushnil(state_);
    lua_setglobal(state_, "s");
    lua_pushnil(state_);
    lua_setglobal(state_, "anim");
    lua_gc(state_, LUA_GCCOLLECT, 0);
}

} // namespace
} // namespace dwen
