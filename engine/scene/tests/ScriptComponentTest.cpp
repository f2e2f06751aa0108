/*
 * Checks that a script component bound to a Lua class runs that class's start hook when its node
 * takes it and its stop hook when the node lets it go. It also checks that the component reports
 * the script type rather than a visual kind. The counters and flag that the hooks set as Lua
 * globals are read back after removal.
 */
#include "engine/scene/ScriptComponent.h"
#include "engine/scene/tests/VisualFixture.h"

#include <lua.hpp>

namespace dwen {
namespace {

class ScriptComponents : public testing::VisualTest {};

TEST_F(ScriptComponents, ClassHooksRunOnStartAndStop) {
    ASSERT_EQ(registerScriptComponentFactory(), 0u);
    ASSERT_EQ(luaL_dostring(state_, R"(
        Mover = {}
        Mover.__index = Mover
        function Mover:start() started = (started or 0) + 1; hasNode = self.worldNode ~= nil end
        function Mover:stop() stopped = (stopped or 0) + 1 end)"),
              0);
    Component* component = createComponent(COMPONENT_TYPE_SCRIPT);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getType(), BASE_OBJECT_TYPE::SCRIPT);
    EXPECT_FALSE(component->isKindOf(BASE_OBJECT_TYPE::VISUAL_COMPONENT));
    ASSERT_EQ(component->bindScriptClass("Mover"), 0u);
    WorldNode* node = worldNode();
    ASSERT_EQ(node->addComponent(component), 0u);
    EXPECT_TRUE(component->isRunning());
    ASSERT_EQ(node->removeComponent(component), 0u);
    // Each hook must have run exactly once. The counters start from nil through (started or 0), so
    // a value of 1 means one call.
    for (const char* name : {"started", "stopped"}) {
        lua_getglobal(state_, name);
        EXPECT_EQ(lua_tointeger(state_, -1), 1) << name;
        lua_pop(state_, 1);
    }
    lua_getglobal(state_, "hasNode");
    EXPECT_TRUE(lua_toboolean(state_, -1));
    lua_pop(state_, 1);
    component->destroyScriptObject();
    delete component;
}

} // namespace
} // namespace dwen
