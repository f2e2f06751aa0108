#include "engine/scene/tests/SceneFixture.h"

#include <algorithm>

namespace dwen {
namespace {

class DestroyMarked : public testing::SceneTest {
protected:
    // Each name once in the events, and every "free" of a node after the frees of its listed children.
    void expectFreedOnce(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            EXPECT_EQ(std::count(events_.begin(), events_.end(), "free " + name), 1) << name;
        }
    }
    std::size_t position(const std::string& event) {
        return static_cast<std::size_t>(std::find(events_.begin(), events_.end(), event) - events_.begin());
    }
};

TEST_F(DestroyMarked, MarkedSubtreesGoAwayOnceWithoutDanglingLinks) {
    // Children made before their parents, so the live list (newest first) meets parents first.
    WorldNode* leaf = nodeWithComponents("leaf", 2);
    WorldNode* child = nodeWithComponents("child", 1);
    WorldNode* keep = node("keep");
    WorldNode* parent = nodeWithComponents("parent", 1);
    WorldNode* outside = node("outside");
    WorldNode* holder = node("holder");
    parent->addChild(child);
    parent->addChild(keep);
    child->addChild(leaf);
    root().addChild(parent);
    holder->addChild(outside);

    child->markDestroyed();
    EXPECT_TRUE(leaf->isMarkedDestroyed());
    parent->markDestroyed();
    outside->markDestroyed();
    EXPECT_TRUE(keep->isMarkedDestroyed());
    EXPECT_FALSE(holder->isMarkedDestroyed());
    events_.clear();
    destroyMarkedNodes();

    expectFreedOnce({"parent", "child", "leaf", "keep", "outside"});
    EXPECT_LT(position("free leaf"), position("free child"));
    EXPECT_LT(position("free child"), position("free parent"));
    for (const char* component : {"leaf.1", "leaf.2", "child.1", "parent.1"}) {
        EXPECT_EQ(std::count(events_.begin(), events_.end(), std::string("delete ") + component), 1) << component;
        // Leaving the world stopped them first.
        EXPECT_LT(position(std::string("stop ") + component), position(std::string("delete ") + component));
    }
    EXPECT_EQ(root().firstChild(), nullptr);
    EXPECT_EQ(root().lastChild(), nullptr);
    EXPECT_EQ(holder->firstChild(), nullptr);
    EXPECT_EQ(holder->lastChild(), nullptr);
    EXPECT_EQ(g_world->pool.liveHead(), holder);
    EXPECT_EQ(ObjectPoolAllocator<WorldNode>::nextLive(holder), nullptr);
    events_.clear();
    destroyMarkedNodes();
    EXPECT_TRUE(events_.empty());
    destroyWorldNodeTree(holder);
}

TEST_F(DestroyMarked, NodeAddedUnderAMarkedOneGoesWithIt) {
    WorldNode* top = node("top");
    WorldNode* middle = node("middle");
    WorldNode* bottom = node("bottom");
    root().addChild(top);
    top->markDestroyed();
    bottom->markDestroyed();
    top->addChild(middle); // unmarked, added after the mark
    middle->addChild(bottom);
    events_.clear();
    destroyMarkedNodes();
    expectFreedOnce({"top", "middle", "bottom"});
    EXPECT_EQ(root().firstChild(), nullptr);
}

TEST_F(DestroyMarked, AMarkOnTheRootDestroysItsChildrenButNeverTheRoot) {
    WorldNode* child = node("child");
    root().addChild(child);
    root().markDestroyed();
    events_.clear();
    destroyMarkedNodes();
    EXPECT_EQ(events_, std::vector<std::string>{"free child"});
    EXPECT_TRUE(root().isInWorld());
}

int relinkUnder(lua_State* state) {
    auto* keeper = static_cast<WorldNode*>(lua_touserdata(state, lua_upvalueindex(1)));
    auto* target = static_cast<WorldNode*>(lua_touserdata(state, lua_upvalueindex(2)));
    keeper->addChild(target);
    return 0;
}

// A stop hook that links an already unlinked marked node somewhere else keeps that node alive (still
// marked) instead of leaving a pointer to a freed node in its new parent.
TEST_F(DestroyMarked, StopHookThatRelinksACollectedNodeKeepsIt) {
    WorldNode* keeper = node("keeper");
    WorldNode* clinging = node("clinging");
    WorldNode* other = node("other"); // newest: unlinked first
    root().addChild(clinging);
    root().addChild(other);
    lua_pushlightuserdata(state_, keeper);
    lua_pushlightuserdata(state_, other);
    lua_pushcclosure(state_, relinkUnder, 2);
    lua_setglobal(state_, "relink");
    ASSERT_EQ(run("Clinging = {} Clinging.__index = Clinging Clinging.stop = function(self) relink() end"), "");
    ASSERT_EQ(clinging->bindScriptClass("Clinging"), 0u);
    clinging->markDestroyed();
    other->markDestroyed();
    events_.clear();
    destroyMarkedNodes();
    EXPECT_EQ(events_, std::vector<std::string>{"free clinging"});
    EXPECT_EQ(other->parent(), keeper);
    EXPECT_EQ(keeper->firstChild(), other);
    // Still marked: the next update unlinks it from the keeper and destroys it after all.
    events_.clear();
    destroyMarkedNodes();
    EXPECT_EQ(events_, std::vector<std::string>{"free other"});
    EXPECT_EQ(keeper->firstChild(), nullptr);
    destroyWorldNodeTree(keeper);
}

} // namespace
} // namespace dwen
