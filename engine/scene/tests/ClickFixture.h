#pragma once

#include "engine/app/ScreenSizes.h"
#include "engine/app/Screen.h"
#include "engine/lua/ClickableBindings.h"
#include "engine/lua/tests/ScriptObjectFixture.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/ClickableComponent.h"
#include "engine/scene/ClickableWorld.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScriptComponent.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"

#include <lua.hpp>

#include <string>

namespace dwen::testing {

// The script state (its clickable closures over the live clickable world), the camera, clickable and script
// kinds with every description kind, the world, and one 1280 x 720 screen.
class ClickTest : public ScriptObjectTest {
protected:
    void SetUp() override {
        ScriptObjectTest::SetUp();
        // Made in the test's memory; the closures registered before it are made again over it.
        createClickableWorld();
        lua::registerClickableComponentMethods(state_);
        createFactoryRegistries();
        ASSERT_EQ(registerCameraComponentFactory(), 0u);
        ASSERT_EQ(registerClickableComponentFactory(), 0u);
        ASSERT_EQ(registerScriptComponentFactory(), 0u);
        ASSERT_EQ(registerComponentDescriptionFactories(), 0u);
        ASSERT_EQ(createWorld(), 0u);
        savedScreens_ = gfx::s_screenSizes;
        gfx::registerScreenSizes(kScreens, 1);
        g_clickableWorld->screen = &screen_;
        g_clickableWorld->screenId = 0;
    }
    void TearDown() override {
        destroyWorld();
        destroyFactoryRegistries();
        gfx::s_screenSizes = savedScreens_;
        destroyClickableWorld();
        ScriptObjectTest::TearDown();
    }

    // A node in the world at (x, y) with the category, holding a box clickable of the size and layer.
    ClickableComponent* box(float x, float y, float width, float height, std::int32_t layer = 0,
                            std::int32_t category = 0) {
        WorldNode* node = WorldNode::createOrNull();
        node->setCategory(category);
        node->setLocalPosition(x, y);
        g_world->root.addChild(node);
        auto* clickable = static_cast<ClickableComponent*>(createComponent(COMPONENT_TYPE_CLICKABLE));
        clickable->bindScriptClass("ClickableComponent");
        clickable->setBoxShape(width, height);
        clickable->setLayer(layer);
        node->addComponent(clickable);
        return clickable;
    }
    // A full-screen camera on a node in the world at (x, y).
    CameraComponent* camera(float x, float y) {
        WorldNode* node = WorldNode::createOrNull();
        node->setLocalPosition(x, y);
        g_world->root.addChild(node);
        auto* made = static_cast<CameraComponent*>(createComponent(COMPONENT_TYPE_CAMERA));
        made->bindScriptClass("CameraComponent");
        made->setTargetScreen(0);
        node->addComponent(made);
        return made;
    }
    // tostring of a Lua expression, or "<error message>".
    std::string eval(const std::string& expression) {
        const std::string chunk = "return tostring(" + expression + ")";
        if (luaL_dostring(state_, chunk.c_str()) != 0) {
            std::string error = lua_tostring(state_, -1);
            lua_pop(state_, 1);
            return "<error " + error + ">";
        }
        std::string value = lua_tostring(state_, -1);
        lua_pop(state_, 1);
        return value;
    }
    void run(const std::string& chunk) {
        ASSERT_EQ(luaL_dostring(state_, chunk.c_str()), 0) << lua_tostring(state_, -1);
    }

    static constexpr gfx::ScreenSizeEntry kScreens[1] = {{0, 1280, 720}};
    gfx::Screen screen_{0, 0, 1280, 720, 1.0f, 0};
    gfx::ScreenSizeTable savedScreens_;
};

} // namespace dwen::testing
