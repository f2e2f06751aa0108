#include "engine/scene/ScriptComponent.h"
#include "engine/scene/tests/SceneFixture.h"

#include <gtest/gtest.h>

namespace dwen {
namespace {

// The node and component globals over the test component kind (COMPONENT_TYPE_SPRITE = 0) and script
// components, with one node in the world ("inWorld") and one outside it ("outside").
class GlobalFunctions : public testing::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_EQ(registerScriptComponentFactory(), 0u);
        inWorld_ = node("inWorld");
        ASSERT_EQ(root().addChild(inWorld_), 0u);
        outside_ = node("outside");
        setGlobalObject("inWorld", inWorld_);
        setGlobalObject("outside", outside_);
    }
    void TearDown() override {
        destroyWorldNodeTree(outside_);
        SceneTest::TearDown();
    }
    WorldNode* inWorld_ = nullptr;
    WorldNode* outside_ = nullptr;
};

TEST_F(GlobalFunctions, ComponentsJoinAndLeaveNodes) {
    const char* const rows[] = {
        // A component added to a node of the world starts at once; outside the world it waits.
        "a = addNewComponentToNode(inWorld, 0) ; assert(a:isActive() and a:getNode() == inWorld)",
        "b = addNewComponentToNode(outside, 0) ; assert(not b:isActive() and b:getNode() == outside)",
        "assert(addNewComponentToNode(inWorld, 14) == nil and createComponentFromType(14) == nil)",
        "assert(createComponentFromType(5) == nil)",
        "loose = createComponentFromType(0) ; assert(loose ~= nil and loose:getNode() == nil)",
        // A script component is bound to the named class before it starts.
        "Mover = setmetatable({}, {__index = ScriptComponent}) ; Mover.__index = Mover ; "
        "function Mover:start () self.started = true end",
        "m = addNewScriptComponentToNode(inWorld, 'Mover') ; assert(m:getType() == Mover and m.started)",
        "p = addNewScriptComponentToNode(inWorld, 'NoSuchClass') ; assert(p:getType() == ScriptComponent)",
        // Another node's component stays attached and running.
        "removeAndDestroyComponentFromNode(outside, a) ; assert(a:isActive() and a:getNode() == inWorld)",
        "removeAndDestroyComponentFromNode(inWorld, a) ; assert(a._ptr == nil)",
        "node = createWorldNode('made') ; assert(getmetatable(node) == WorldNode and node._ptr ~= nil)",
    };
    for (const char* row : rows) {
        EXPECT_EQ(run(row), "") << row;
    }
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "stop ?"), 1);
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "delete ?"), 1);
}

TEST_F(GlobalFunctions, MissingObjectsRaise) {
    const char* const calls[] = {
        "addNewComponentToNode(nil, 0)",
        "addNewComponentToNode({}, 0)",
        "addNewScriptComponentToNode(nil, 'X')",
        "removeAndDestroyComponentFromNode(inWorld, nil)",
        "removeAndDestroyComponentFromNode(nil, createComponentFromType(0))",
    };
    for (const char* call : calls) {
        EXPECT_NE(run(call).find("Lua object pointer is NULL!"), std::string::npos) << call;
    }
    EXPECT_NE(run("createWorldNode()").find("Wrong number of parameters! Got 0, expected 1."), std::string::npos);
}

} // namespace
} // namespace dwen
