/*
 * Tests for WorldNode's child links, enable and visibility propagation, world entry and exit
 * hooks, subtree destruction, transforms, and inherited z-index and colour. Each test builds nodes
 * through the SceneTest fixture's node and nodeWithComponents helpers. It then reads back link
 * pointers, flag masks, the fixture's events_ log of component notifications, or Lua globals
 * written by bound script hooks. expectChildren is the shared check that a child list agrees when
 * walked from either end.
 */
#include "engine/scene/tests/SceneFixture.h"

#include <cmath>
#include <numbers>

namespace dwen::scene_tests {
namespace {

using Node = dwen::WorldNode;
using dwen::testing::TestComponent;

// The fixture is named after the class so the tests read WorldNode.*; inside this namespace it
// hides dwen::WorldNode, which is why the node type is used through the Node alias.
class WorldNode : public dwen::testing::SceneTest {};

// Every link of a child list agrees: forward and backward walks give `expected`, parents are set.
void expectChildren(const Node* parent, const std::vector<const Node*>& expected) {
    std::vector<const Node*> forward;
    // The forward walk also checks every child's parent pointer.
    for (const Node* child = parent->firstChild(); child != nullptr; child = child->nextSibling()) {
        EXPECT_EQ(child->parent(), parent);
        forward.push_back(child);
    }
    std::vector<const Node*> backward;
    for (const Node* child = parent->lastChild(); child != nullptr; child = child->previousSibling()) {
        // Inserting at the front lets the backward walk be compared with `expected` in
        // first-to-last order.
        backward.insert(backward.begin(), child);
    }
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
    // The end links are checked only for a non-empty list; for an empty one the forward walk
    // matching already shows firstChild is null.
    if (!expected.empty()) {
        EXPECT_EQ(parent->firstChild()->previousSibling(), nullptr);
        EXPECT_EQ(parent->lastChild()->nextSibling(), nullptr);
    }
}

TEST_F(WorldNode, TypeAnswers) {
    Node* made = node("n");
    TestComponent plain(COMPONENT_TYPE_SPRITE);
    const Component& asComponent = plain;
    EXPECT_EQ(made->getType(), BASE_OBJECT_TYPE::WORLD_NODE);
    EXPECT_EQ(made->flags(), 0xd8u);
    // Among kinds 0 to 20, a node matches only 0, 1 and 3 and a component type only 0, 1 and 4;
    // the loop checks every false case as well.
    for (int kind = 0; kind <= 20; ++kind) {
        const auto type = static_cast<BASE_OBJECT_TYPE>(kind);
        EXPECT_EQ(made->isKindOf(type), kind == 0 || kind == 1 || kind == 3) << kind;
        // The qualified call skips any override in TestComponent, so it reads Component's own
        // answer.
        EXPECT_EQ(asComponent.Component::getType(), BASE_OBJECT_TYPE::COMPONENT);
        EXPECT_EQ(isTypeKindOf(BASE_OBJECT_TYPE::COMPONENT, type), kind == 0 || kind == 1 || kind == 4) << kind;
    }
    // The fixture's root has this fixed name and is in the world from the start.
    EXPECT_STREQ(root().name().getString(), "World Root");
    EXPECT_TRUE(root().isInWorld());
}

TEST_F(WorldNode, HierarchyCodesChangeNothingOnRefusal) {
    Node* a = node("a");
    Node* b = node("b");
    Node* c = node("c");
    Node* stranger = node("s");
    ASSERT_EQ(a->addChild(b), 0u);
    ASSERT_EQ(b->addChild(c), 0u);
    // b already has parent a, so another node cannot adopt it.
    EXPECT_EQ(stranger->addChild(b), 0x80650019u);
    // stranger has no parent at all.
    EXPECT_EQ(a->removeChild(stranger), 0x8065001au);
    // c has a parent, but not stranger, and this gives a code different from the no-parent case.
    EXPECT_EQ(stranger->removeChild(c), 0x8065001bu);
    // a is c's grandparent, not its parent, so this is the same refusal as above.
    EXPECT_EQ(a->removeChild(c), 0x8065001bu);
    // A node under itself or under its own descendant would be a cycle.
    EXPECT_EQ(a->addChild(a), 0x8065001Eu);
    EXPECT_EQ(c->addChild(a), 0x8065001Eu);
    // After every refusal the links are exactly as the two successful adds left them.
    expectChildren(a, {b});
    expectChildren(b, {c});
    expectChildren(c, {});
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(stranger->firstChild(), nullptr);
    root().addChild(a);
    root().addChild(stranger);
}

TEST_F(WorldNode, UnlinkingKeepsTheListConsistent) {
    struct Case {
        int count;
        int removed;
    } cases[] = {{1, 0}, {3, 0}, {3, 2}, {3, 1}, {4, 2}};
    // The rows remove the only child, the first of three, the last, the middle, and an inner child
    // of four, so the head, tail and both sibling links are each rewritten somewhere.
    for (const Case& row : cases) {
        Node* parent = node("p");
        std::vector<Node*> children;
        for (int i = 0; i < row.count; ++i) {
            children.push_back(node("c"));
            ASSERT_EQ(parent->addChild(children.back()), 0u);
        }
        Node* removed = children[row.removed];
        ASSERT_EQ(parent->removeChild(removed), 0u);
        // An unlinked node keeps no stale parent or sibling pointers.
        EXPECT_EQ(removed->parent(), nullptr);
        EXPECT_EQ(removed->nextSibling(), nullptr);
        EXPECT_EQ(removed->previousSibling(), nullptr);
        std::vector<const Node*> rest(children.begin(), children.end());
        rest.erase(rest.begin() + row.removed);
        SCOPED_TRACE(::testing::Message() << row.count << " children, removing " << row.removed);
        expectChildren(parent, rest);
        // The removed node is now its own tree, so it is destroyed apart from the parent.
        destroyWorldNodeTree(removed);
        destroyWorldNodeTree(parent);
    }
}

TEST_F(WorldNode, EnablingPropagatesAndNotifiesEachComponentOnce) {
    Node* parent = node("p");
    Node* off = node("off");
    Node* middle = nodeWithComponents("m", 2);
    Node* child = nodeWithComponents("c", 1);
    Node* grandchild = node("g");
    middle->addChild(child);
    child->addChild(grandchild);
    // Take the middle node's ancestors-enabled bit away under a disabled parent, then disable it.
    off->setEnabled(false);
    off->addChild(middle);
    middle->setEnabled(false);
    off->removeChild(middle);
    events_.clear();
    // Adding the disabled middle under an enabled parent gives back only its inherited bit, so it
    // and its subtree stay inactive and no component hears anything.
    ASSERT_EQ(parent->addChild(middle), 0u);
    EXPECT_EQ(middle->flags() & 0x18u, 0x10u);
    // child and grandchild hold only their own bit, because middle above them is off.
    EXPECT_EQ(child->flags() & 0x18u, 0x08u);
    EXPECT_EQ(grandchild->flags() & 0x18u, 0x08u);
    EXPECT_TRUE(events_.empty());

    middle->setEnabled(true);
    EXPECT_TRUE(child->isActive());
    EXPECT_TRUE(grandchild->isActive());
    // Only the set of entries is asserted, so the log is sorted; grandchild has no components and
    // adds nothing, and each of the three components appears once.
    std::sort(events_.begin(), events_.end());
    EXPECT_EQ(events_, (std::vector<std::string>{"active c.1 1", "active m.1 1", "active m.2 1"}));
    events_.clear();
    // Enabling an already enabled node sends no second notification.
    middle->setEnabled(true);
    EXPECT_TRUE(events_.empty());

    // Under a disabled parent, disabling changes only the node's own bit.
    parent->setEnabled(false);
    events_.clear();
    const std::uint32_t before = child->flags();
    // The subtree is already inactive through parent, so clearing middle's own bit leaves child's
    // flags untouched and notifies nobody.
    middle->setEnabled(false);
    EXPECT_EQ(middle->flags() & 0x18u, 0x00u);
    EXPECT_EQ(child->flags(), before);
    EXPECT_TRUE(events_.empty());
    destroyWorldNodeTree(parent);
    // off lost middle earlier and is still a separate tree.
    destroyWorldNodeTree(off);
}

TEST_F(WorldNode, HidingAndShowing) {
    Node* parent = node("p");
    Node* child = node("c");
    Node* grandchild = node("g");
    Node* hiddenChild = node("h");
    Node* underHidden = node("u");
    parent->addChild(child);
    child->addChild(grandchild);
    parent->addChild(hiddenChild);
    hiddenChild->setVisible(false);
    hiddenChild->addChild(underHidden);
    // A node added under a hidden node gets only its own visible bit, not the inherited one.
    EXPECT_EQ(underHidden->flags() & 0xc0u, 0x40u);

    parent->setVisible(false);
    // Hiding parent clears the inherited bit down the shown branch; hiddenChild, hidden itself,
    // ends with neither bit.
    EXPECT_EQ(parent->flags() & 0xc0u, 0x80u);
    EXPECT_EQ(child->flags() & 0xc0u, 0x40u);
    EXPECT_EQ(grandchild->flags() & 0xc0u, 0x40u);
    EXPECT_EQ(hiddenChild->flags() & 0xc0u, 0x00u);
    const std::uint32_t flags[] = {parent->flags(), child->flags(), grandchild->flags()};
    // Hiding a second time is a no-op, so all three flag words stay as they were.
    parent->setVisible(false);
    EXPECT_EQ(parent->flags(), flags[0]);
    EXPECT_EQ(child->flags(), flags[1]);
    EXPECT_EQ(grandchild->flags(), flags[2]);

    // Shown under a hidden parent: only its own bit.
    child->setVisible(false);
    child->setVisible(true);
    EXPECT_EQ(child->flags() & 0xc0u, 0x40u);
    EXPECT_EQ(grandchild->flags() & 0xc0u, 0x40u);
    // Showing parent restores the inherited bit only below nodes whose own bit is set: hiddenChild
    // stays hidden and its child still lacks the inherited bit.
    parent->setVisible(true);
    EXPECT_TRUE(child->isShown());
    EXPECT_TRUE(grandchild->isShown());
    EXPECT_FALSE(hiddenChild->isShown());
    EXPECT_EQ(underHidden->flags() & 0xc0u, 0x40u);
    destroyWorldNodeTree(parent);
}

TEST_F(WorldNode, EntryStartsDeepestFirstAndLeavingStopsOwnHookFirst) {
    // Every bound object appends its name to the Lua table log on start and stop, so the join
    // order can be read back as one string.
    ASSERT_EQ(run("log = {} Logged = {} Logged.__index = Logged "
                  "function Logged.start(self) log[#log + 1] = 'start ' .. self.name end "
                  "function Logged.stop(self) log[#log + 1] = 'stop ' .. self.name end"),
              "");
    Node* a = nodeWithComponents("A", 2);
    Node* b = nodeWithComponents("B", 1);
    Node* c = nodeWithComponents("C", 1);
    a->addChild(b);
    b->addChild(c);
    for (Node* each : {a, b, c}) {
        ASSERT_EQ(each->bindScriptClass("Logged"), 0u);
        for (Component* attached : each->components()) {
            ASSERT_EQ(attached->bindScriptClass("Logged"), 0u);
        }
    }
    // Before the subtree joins the root, even a deep component is out of the world.
    EXPECT_FALSE(c->components()[0]->isInWorld());
    // Entry runs bottom-up: each node's components start before the node, and C's subtree finishes
    // before B, and B's before A.
    ASSERT_EQ(root().addChild(a), 0u);
    EXPECT_EQ(run("result = table.concat(log, ', ') log = {}"), "");
    EXPECT_STREQ(LuaValue::fromGlobal(state_, "result").toString(),
                 "start C.1, start C, start B.1, start B, start A.1, start A.2, start A");
    EXPECT_TRUE(c->isInWorld());
    EXPECT_TRUE(c->components()[0]->isInWorld());

    // Leaving runs top-down, and within a node the node stops before its components.
    ASSERT_EQ(root().removeChild(a), 0u);
    EXPECT_EQ(run("result = table.concat(log, ', ')"), "");
    EXPECT_STREQ(LuaValue::fromGlobal(state_, "result").toString(),
                 "stop A, stop A.1, stop A.2, stop B, stop B.1, stop C, stop C.1");
    EXPECT_FALSE(c->isInWorld());
    EXPECT_FALSE(a->components()[1]->isInWorld());
    destroyWorldNodeTree(a);
}

TEST_F(WorldNode, DestroyingASubtreeDeletesEachObjectOnceChildrenFirst) {
    Node* top = nodeWithComponents("A", 2);
    Node* left = nodeWithComponents("B", 2);
    Node* right = nodeWithComponents("C", 2);
    Node* leaf = nodeWithComponents("D", 2);
    top->addChild(left);
    top->addChild(right);
    left->addChild(leaf);
    events_.clear();
    // Each node deletes its components before visiting its children and is freed only after its
    // whole subtree, giving A's components, B's, D's, then D, B, C's components, C, A; no stop
    // entries appear because the tree never entered the world.
    EXPECT_EQ(destroyWorldNodeTree(top), 0u);
    EXPECT_EQ(events_, (std::vector<std::string>{"delete A.1", "delete A.2", "delete B.1", "delete B.2",
                                                 "delete D.1", "delete D.2", "free D", "free B", "delete C.1",
                                                 "delete C.2", "free C", "free A"}));
    // Both the node pool and the test component pool end with no live objects.
    EXPECT_EQ(g_world->pool.liveHead(), nullptr);
    EXPECT_EQ(testFactory_->pool().liveHead(), nullptr);
}

TEST_F(WorldNode, DestroyChildrenStopsAndDestroysEverySubtree) {
    Node* a = nodeWithComponents("A", 1);
    Node* b = node("B");
    root().addChild(a);
    root().addChild(b);
    events_.clear();
    // a is in the world, so its component stops before deletion; b has no components and is only
    // freed.
    EXPECT_EQ(root().destroyChildren(), 0u);
    EXPECT_EQ(events_, (std::vector<std::string>{"stop A.1", "delete A.1", "free A", "free B"}));
    expectChildren(&root(), {});
}

TEST_F(WorldNode, LocalMatrixFromRotationScaleAndTranslation) {
    Node* made = node("n");
    const float angle = std::numbers::pi_v<float> / 2.0f;
    made->setLocalRotation(angle);
    made->setLocalScale(2.0f, 3.0f);
    made->setLocalPosition(10.0f, 0.0f);
    float x = 1.0f;
    float y = 0.0f;
    // For angle pi/2 the point (1,0) scales to (2,0), turns to (0,2), then shifts by (10,0) to
    // (10,2).
    made->localToWorld(&x, &y);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The six values are two rows of a 2x3 matrix: x scale times cos, minus y scale times sin, x
    // translation; then x scale times sin, y scale times cos, y translation.
    const float expected[6] = {2.0f * c, -(s * 3.0f), 10.0f, 2.0f * s, 3.0f * c, 0.0f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(made->localMatrix().m[i], expected[i]) << i;
    }
    EXPECT_NEAR(x, 10.0f, 1e-5f);
    EXPECT_NEAR(y, 2.0f, 1e-5f);
    EXPECT_NEAR(made->getWorldRotation(), angle, 1e-6f);

    // Back and forth through a rotated, scaled parent.
    Node* parent = node("p");
    parent->setLocalPosition(-4.0f, 7.0f);
    parent->setLocalRotation(0.3f);
    parent->addChild(made);
    // A round trip to world space and back returns each point within 1e-3, including a distant one
    // where float error grows.
    for (const auto& point : {std::pair{0.0f, 0.0f}, std::pair{1.5f, -2.0f}, std::pair{-100.0f, 33.0f}}) {
        float px = point.first;
        float py = point.second;
        made->localToWorld(&px, &py);
        made->worldToLocal(&px, &py);
        EXPECT_NEAR(px, point.first, 1e-3f);
        EXPECT_NEAR(py, point.second, 1e-3f);
    }
    destroyWorldNodeTree(parent);
}

TEST_F(WorldNode, ChildFollowsItsTranslatedScaledParent) {
    Node* parent = node("p");
    Node* child = node("c");
    parent->setLocalPosition(5.0f, 5.0f);
    parent->setLocalScale(2.0f, 2.0f);
    child->setLocalPosition(3.0f, -1.0f);
    parent->addChild(child);
    float x = 0.0f;
    float y = 0.0f;
    child->getWorldPosition(&x, &y);
    // The parent scales the child's offset, then adds its own position: 5 + 2*3 = 11 and 5 +
    // 2*(-1) = 3.
    EXPECT_FLOAT_EQ(x, 11.0f);
    EXPECT_FLOAT_EQ(y, 3.0f);
    parent->setLocalPosition(0.0f, 1.0f);
    // Moving the parent marks the child's world matrix dirty; the next query rebuilds it as 0 +
    // 2*3 = 6 and 1 + 2*(-1) = -1.
    EXPECT_NE(child->flags() & Node::kWorldMatrixDirty, 0u);
    child->getWorldPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 6.0f);
    EXPECT_FLOAT_EQ(y, -1.0f);
    destroyWorldNodeTree(parent);
}

TEST_F(WorldNode, ReflectionDecomposesToHalfTurnWithUnitScale) {
    Node* made = node("n");
    made->setLocalMatrix({{-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}});
    made->decomposeLocalMatrix();
    // The x-axis mirror is folded into a half turn with unit scales.
    EXPECT_FLOAT_EQ(made->rotation(), std::numbers::pi_v<float>);
    EXPECT_FLOAT_EQ(made->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(made->scaleY(), 1.0f);
    // The written matrix stays authoritative.
    EXPECT_EQ(made->worldMatrix().m[0], -1.0f);
    // A half turn with unit scale would put -1 here; reading 1 shows the world matrix comes from
    // the written matrix, not the decomposed parts.
    EXPECT_EQ(made->worldMatrix().m[4], 1.0f);
}

// A query leaves the queried chain clean and deeper nodes dirty; re-parenting then has to reach them.
TEST_F(WorldNode, ReparentAfterQuery) {
    Node* first = node("first");
    Node* second = node("second");
    Node* child = node("child");
    Node* grandchild = node("grandchild");
    first->setLocalPosition(5.0f, 5.0f);
    second->setLocalPosition(100.0f, 0.0f);
    second->setLocalScale(2.0f, 2.0f);
    child->setLocalPosition(1.0f, 1.0f);
    grandchild->setLocalPosition(0.0f, 10.0f);
    root().addChild(first);
    root().addChild(second);
    first->addChild(child);
    child->addChild(grandchild);
    float x = 0.0f;
    float y = 0.0f;
    // (5,5) + (1,1) + (0,10) gives (6,16) and leaves the chain from root to grandchild clean.
    grandchild->getWorldPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 6.0f);
    EXPECT_FLOAT_EQ(y, 16.0f);

    first->setLocalPosition(20.0f, 0.0f);
    // Moving first dirties its subtree, but only child is queried, giving 20 + 1 and 0 + 1, so
    // grandchild keeps a dirty matrix.
    child->getWorldPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 21.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);

    ASSERT_EQ(first->removeChild(child), 0u);
    // Under second at (100,0) with scale 2, child lands at 100 + 2*1 = 102, 2*1 = 2 and grandchild
    // at 102, 2*(1 + 10) = 22, so the move must reach the still-dirty grandchild.
    ASSERT_EQ(second->addChild(child), 0u);
    grandchild->getWorldPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 102.0f);
    EXPECT_FLOAT_EQ(y, 22.0f);
    child->getWorldPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 102.0f);
    EXPECT_FLOAT_EQ(y, 2.0f);
    // With second at the origin only its scale remains, giving (2, 22).
    second->setLocalPosition(0.0f, 0.0f);
    grandchild->getWorldPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 2.0f);
    EXPECT_FLOAT_EQ(y, 22.0f);
}

TEST_F(WorldNode, WorldZIndexAndColourComeDownTheTree) {
    Node* parent = node("p");
    Node* child = node("c");
    parent->addChild(child);
    parent->setZIndex(3);
    child->setZIndex(-5);
    parent->setColor({0.5f, 1.0f, 0.25f, 0.5f});
    child->setColor({0.5f, 0.5f, 1.0f, 0.5f});
    // Stored world values are used as they are: the root's own value counts only after its update.
    root().setZIndex(INT32_MAX);
    root().addChild(parent);
    // The root's stored world z-index is still 0, so parent sees only its own 3.
    EXPECT_EQ(parent->worldZIndex(), 3);
    root().updateWorldZIndex();
    EXPECT_EQ(parent->worldZIndex(), INT32_MIN + 2); // wraps like 32-bit arithmetic
    // child adds -5 to INT32_MIN + 2, which wraps back to INT32_MAX - 2.
    EXPECT_EQ(child->worldZIndex(), static_cast<std::int32_t>(0x7ffffffdu));
    // Colours multiply per channel: 0.5*0.5, 1*0.5, 0.25*1 and 0.5*0.5.
    EXPECT_FLOAT_EQ(child->worldColor().r, 0.25f);
    EXPECT_FLOAT_EQ(child->worldColor().g, 0.5f);
    EXPECT_FLOAT_EQ(child->worldColor().b, 0.25f);
    EXPECT_FLOAT_EQ(child->worldColor().a, 0.25f);
    root().setZIndex(0);
    root().updateWorldZIndex();
    // With the root at 0 the child gets 3 + (-5) = -2.
    EXPECT_EQ(child->worldZIndex(), -2);
}

} // namespace
} // namespace dwen::scene_tests
