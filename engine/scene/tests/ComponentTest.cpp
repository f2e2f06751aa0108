/*
 * Tests the component lifecycle on world nodes through the scene fixture, whose TestComponent
 * records activity changes, starts, stops and deletions in events_. A component is activated when
 * it is attached to an active node, started when its node is in or enters the world, and stopped
 * when it is detached. Its activity combines the node's activity with its own enabled switch.
 * Other cases cover a failing or raising start, the Lua methods bound to components, look-up by
 * Lua class through metatables, and starts that attach or detach components on their own node.
 */
#include "engine/scene/tests/SceneFixture.h"

namespace dwen {
namespace {

using testing::TestComponent;

class Components : public testing::SceneTest {};

TEST_F(Components, AttachingToAnActiveNodeActivatesOnceAndStartsInTheWorld) {
    TestComponent* made = component("c");
    // The flags go from 0x01 when fresh, to 0x03 once attached to an active node, to 0x07 once the
    // node is in the world.
    EXPECT_EQ(made->flags(), 0x01u);
    EXPECT_FALSE(made->isActive());
    WorldNode* node = this->node("n");
    ASSERT_EQ(node->addComponent(made), 0u);
    EXPECT_EQ(made->flags(), 0x03u);
    EXPECT_EQ(made->node(), node);
    EXPECT_EQ(events_, std::vector<std::string>{"active c 1"});
    // Attaching the same component a second time is refused with a nonzero code.
    EXPECT_EQ(node->addComponent(made), 0x80650002u);

    events_.clear();
    root().addChild(node);
    EXPECT_EQ(made->flags(), 0x07u);
    EXPECT_TRUE(made->isRunning());
    // Attached to a node already in the world: started at once.
    TestComponent* late = component("late");
    ASSERT_EQ(node->addComponent(late), 0u);
    EXPECT_TRUE(late->isInWorld());
    // Entering the world starts the components already attached; a component attached afterwards
    // is activated and started at once.
    EXPECT_EQ(events_, (std::vector<std::string>{"start c", "active late 1", "start late"}));

    events_.clear();
    TestComponent* stranger = component("s");
    // Removing a component the node does not hold fails and changes nothing.
    EXPECT_EQ(node->removeComponent(stranger), 0x80650003u);
    ASSERT_EQ(node->removeComponent(made), 0u);
    EXPECT_EQ(events_, std::vector<std::string>{"stop c"});
    EXPECT_EQ(made->node(), nullptr);
    EXPECT_EQ(made->flags(), 0x03u); // node-active is left as it was
    EXPECT_EQ(node->components(), (Vector<Component*>{late}));
    delete made; // through the class-wide allocator: back to the pool
    // It was never attached, so it is torn down by hand.
    stranger->destroyScriptObject();
    delete stranger;
}

TEST_F(Components, DisablingTwiceNotifiesOnceButAlwaysUpdatesZIndex) {
    TestComponent* made = component("c");
    WorldNode* node = this->node("n");
    node->addComponent(made);
    events_.clear();
    made->setEnabled(false);
    made->setEnabled(false);
    EXPECT_EQ(events_, std::vector<std::string>{"active c 0"});
    // Each setEnabled call recomputes the world z-index, even when the enabled state does not
    // change.
    EXPECT_EQ(made->worldZIndexUpdates, 2);
    made->disable();
    made->enable();
    made->enable();
    EXPECT_EQ(events_, (std::vector<std::string>{"active c 0", "active c 1"}));
    // Node activity and the own switch combine.
    node->setEnabled(false);
    // While the node is disabled, the component's own toggles produce no events; only the node's
    // re-enable brings back "active c 1".
    made->disable();
    made->enable();
    node->setEnabled(true);
    EXPECT_EQ(events_, (std::vector<std::string>{"active c 0", "active c 1", "active c 0", "active c 1"}));
    destroyWorldNodeTree(node);
}

TEST_F(Components, FailingStartLeavesTheComponentAttachedAndStopped) {
    TestComponent* made = component("c");
    made->failStart = true;
    WorldNode* node = this->node("n");
    root().addChild(node);
    // addComponent still succeeds; only the start fails, so the component stays attached but out
    // of the world.
    EXPECT_EQ(node->addComponent(made), 0u);
    EXPECT_EQ(made->node(), node);
    EXPECT_FALSE(made->isInWorld());
}

TEST_F(Components, RaisingLuaStartStillStarts) {
    ASSERT_EQ(run("Raising = {} Raising.__index = Raising function Raising.start(self) error('no') end"), "");
    TestComponent* made = component("c");
    ASSERT_EQ(made->bindScriptClass("Raising"), 0u);
    WorldNode* node = this->node("n");
    node->addComponent(made);
    root().addChild(node);
    EXPECT_TRUE(made->isInWorld());
    // A Lua error in start is caught and its message popped, which leaves the stack empty.
    EXPECT_EQ(lua_gettop(state_), 0);
}

TEST_F(Components, LuaMethodsReachTheComponent) {
    TestComponent* made = component("c");
    WorldNode* node = this->node("n");
    node->addComponent(made);
    // getTypeName answers with the bound Lua class name, so this TestComponent reports
    // SpriteComponent.
    ASSERT_EQ(made->bindScriptClass("SpriteComponent"), 0u);
    ASSERT_EQ(node->bindScriptClass("WorldNode"), 0u);
    setGlobalObject("c", made);
    setGlobalObject("n", node);
    // A component of the invalid type gives nil for both its type name and its node.
    auto* invalid = new TestComponent(COMPONENT_TYPE_INVALID);
    invalid->createScriptObject();
    ASSERT_EQ(invalid->bindScriptClass("Component"), 0u);
    setGlobalObject("invalid", invalid);
    const char* script = R"lua(
        local results = {}
        local function add(value) results[#results + 1] = tostring(value) end
        add(c:getTypeName())
        add(invalid:getTypeName())
        add(c:getNode() == n)
        add(invalid:getNode())
        add(c:isSelfEnabled()) add(c:isEnabled()) add(c:isActive())
        c:setEnabled(false)
        add(c:isSelfEnabled()) add(c:isEnabled())
        c:enable()
        add(c:isEnabled())
        c:disable()
        add(c:isSelfEnabled())
        add(select(2, pcall(c.setEnabled, c)))
        add(select(2, pcall(c.isActive, {})))
        add(select(2, pcall(c.enable, n)))
        add(c.worldNode == n)
        result = table.concat(results, "|")
    )lua";
    // Reading the expected string in order: c is enabled by itself and overall but not active,
    // because its node is not in the world. setEnabled(false) clears both switches. The three
    // pcalls return the argument-count error, the null-object error and the wrong-type error.
    ASSERT_EQ(run(script), "");
    EXPECT_STREQ(LuaValue::fromGlobal(state_, "result").toString(),
                 "SpriteComponent|nil|true|nil|true|true|false|false|false|true|false|"
                 "Wrong number of parameters! Got 1, expected 2.|Lua object pointer is NULL!|"
                 "invalid object type, expected BASE_OBJECT_TYPE_COMPONENT, got BASE_OBJECT_TYPE_WORLD_NODE|true");
    // Once the node is in the world and c is enabled, isActive turns true.
    root().addChild(node);
    made->enable();
    ASSERT_EQ(run("active = c:isActive()"), "");
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "active").toBoolean());
    invalid->destroyScriptObject();
    delete invalid;
}

TEST_F(Components, LookUpByLuaClassFollowsTheMetatableChain) {
    WorldNode* node = this->node("n");
    TestComponent* sprite = component("sprite");
    TestComponent* plain = component("plain");
    TestComponent* unbound = component("unbound");
    ASSERT_EQ(sprite->bindScriptClass("SpriteComponent"), 0u);
    ASSERT_EQ(plain->bindScriptClass("Component"), 0u);
    for (TestComponent* each : {plain, unbound, sprite}) {
        node->addComponent(each);
    }
    const LuaValue componentClass = LuaValue::fromGlobal(state_, "Component");
    const LuaValue spriteClass = LuaValue::fromGlobal(state_, "SpriteComponent");
    // Matching climbs the metatable chain, so Component also matches the SpriteComponent object.
    // Results keep attach order, and the unbound component never matches.
    EXPECT_EQ(node->getComponentsOfClass(componentClass), (Vector<Component*>{plain, sprite}));
    EXPECT_EQ(node->getComponentsOfClass(spriteClass), (Vector<Component*>{sprite}));
    // Returns the first match in attach order, or null when nothing matches.
    EXPECT_EQ(node->getComponentOfClass(componentClass), plain);
    EXPECT_EQ(node->getComponentOfClass(LuaValue::fromGlobal(state_, "CameraComponent")), nullptr);
    destroyWorldNodeTree(node);
}

// A component's start that attaches a component to its own node or detaches itself: every component
// still attached is started exactly once, the detached one gets its stop when its start returns (run under
// the sanitizers).
TEST_F(Components, StartThatChangesItsOwnNodeStartsEachAttachedOnce) {
    ASSERT_EQ(run("Changer = {} Changer.__index = Changer "
                  "function Changer.start(self) if change == 'add' then n:attachComponent(extra) "
                  "else n:detachComponent(self) end end"),
              "");
    const struct {
        const char* change;
        std::vector<std::string> names; // "a" runs the change
        std::vector<std::string> events;
        std::vector<std::string> attached;
    } cases[] = {
        {"add", {"a", "b"}, {"start a", "active extra 1", "start extra", "start b"}, {"a", "b", "extra"}},
        {"remove", {"a", "b", "c"}, {"start a", "stop a", "start b", "start c"}, {"b", "c"}},
    };
    for (const auto& row : cases) {
        WorldNode* node = this->node("n");
        ASSERT_EQ(node->bindScriptClass("WorldNode"), 0u);
        setGlobalObject("n", node);
        std::vector<TestComponent*> made;
        for (const std::string& name : row.names) {
            made.push_back(component(name.c_str()));
            node->addComponent(made.back());
        }
        ASSERT_EQ(made[0]->bindScriptClass("Changer"), 0u);
        TestComponent* extra = component("extra");
        setGlobalObject("extra", extra);
        ASSERT_EQ(run((std::string("change = '") + row.change + "'").c_str()), "");
        events_.clear();
        // Entering the world starts the components in order while a's Lua start changes the
        // component list.
        root().addChild(node);
        EXPECT_EQ(events_, row.events) << row.change;
        std::vector<std::string> attached;
        for (Component* component : node->components()) {
            attached.push_back(static_cast<TestComponent*>(component)->label);
            EXPECT_TRUE(component->isInWorld()) << row.change << " " << attached.back();
        }
        EXPECT_EQ(attached, row.attached) << row.change;
        root().removeChild(node);
        // A detached a in the remove case, or an extra that was never attached, must be freed
        // here; attached components go with the node tree.
        for (TestComponent* component : {made[0], extra}) {
            if (component->node() == nullptr) {
                EXPECT_FALSE(component->isInWorld()) << row.change << " " << component->label;
                component->destroyScriptObject();
                delete component;
            }
        }
        destroyWorldNodeTree(node);
    }
}

} // namespace
} // namespace dwen
