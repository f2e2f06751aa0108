// The WorldNode bindings in the running program: the transform table from its fixture script, then a copy
// of the render_basic scene instantiated from Lua, whose sprite is culled only once a frame has drawn it in
// the camera's view, while a sprite moved out of every view stays unculled.
#include <filesystem>
#include "engine/app/Application.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/resources/ResourceManager.h"
#include "engine/testing/MainRunner.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace dwen {
namespace {

std::string runLua(lua_State* state, const std::string& chunk) {
    if (luaL_dostring(state, chunk.c_str()) != 0) {
        std::string error = std::string("error: ") + lua_tostring(state, -1);
        lua_settop(state, 0);
        return error;
    }
    std::string result = lua_gettop(state) > 0 && lua_isstring(state, 1) ? lua_tostring(state, 1) : "";
    lua_settop(state, 0);
    return result;
}

TEST(LuaWorldNode, Transforms) {
    const std::string fixture =
        std::filesystem::absolute(TEST_SOURCE_ROOT "/engine/lua/tests/fixtures/world_node_transforms.lua").string();
    std::string failures = "<not run>";
    std::string before;
    std::string after;
    int frames = 0;
    const auto run = testing::RunMain({"--bootapp=" DWEN_RENDER_BASIC_PACKAGE, "--language=en"},
                                      [&](Application& application) {
        lua_State* state = g_scriptRunner->state;
        ++frames;
        if (frames == 1) {
            if (luaL_loadfile(state, fixture.c_str()) != 0 || lua_pcall(state, 0, 1, 0) != 0) {
                failures = std::string("error: ") + lua_tostring(state, -1);
            } else {
                failures = lua_tostring(state, -1);
            }
            lua_settop(state, 0);
            ResourceHandle<Resource> scene;
            ASSERT_EQ(g_resourceManager->requestResource(g_identifierTable->intern("scene_main"), &scene), 0u);
            EXPECT_NE(scene.get(), nullptr);
            lua::pushResource(state, scene.get());
            lua_setglobal(state, "mainScene");
            before = runLua(state, R"(
                copy = mainScene:instantiate()
                copy:attachToWorld()
                inView = copy:getChildByName("spriteNode"):getComponent(SpriteComponent)
                local away = copy:getChildByName("animatedNode")
                away:setWorldPosition(5000, 0)
                outside = away:getComponent(AnimatedSpriteComponent)
                return tostring(inView:isCulled()) .. " " .. tostring(outside:isCulled()))");
        }
        if (frames == 3) {
            after = runLua(state, "return tostring(inView:isCulled()) .. ' ' .. tostring(outside:isCulled())");
            application.exit(0);
        }
    });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(failures, "");
    // Not yet processed by a batch build: false for both.
    EXPECT_EQ(before, "false false");
    EXPECT_EQ(after, "true false");
}

} // namespace
} // namespace dwen
