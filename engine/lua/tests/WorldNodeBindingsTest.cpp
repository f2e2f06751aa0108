/*
 * Drives the WorldNode and VisualComponent script API against a live world from the visual
 * fixture. LuaWorldNodeTest registers the hierarchy bindings after the base set-up, runs chunks
 * through run (which keeps only the first result as text), and at teardown collects garbage and
 * then destroys marked nodes. The case tables rebuild a small tree for each chunk and tear it down
 * afterwards, so every case starts from the same globals. Further tests cover the transform
 * fixture script, a parent scaled to zero, and the layer, colour, visibility and sampler methods
 * of a sprite component.
 */
#include <filesystem>
#include "engine/lua/WorldNodeBindings.h"
#include "engine/scene/SpriteComponent.h"
#include "engine/scene/tests/VisualFixture.h"

#include <lua.hpp>

#include <string>

namespace dwen {
namespace {

std::string fixturePath(const char* name) {
    // Makes the fixtures directory under TEST_SOURCE_ROOT absolute, then appends the file name.
    return std::filesystem::absolute(TEST_SOURCE_ROOT "/engine/lua/tests/fixtures").string() + "/" + name;
}

// The script API over a world and the visual kinds; the hierarchy closures see this world's root.
class LuaWorldNodeTest : public testing::VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        // Runs after the base set-up, on the state_ that VisualTest provides.
        lua::registerWorldNodeHierarchy(state_);
    }
    void TearDown() override {
        // Detached nodes made by the scripts go with their marks, like the frame update does it.
        ASSERT_EQ(luaL_dostring(state_, "collectgarbage()"), 0);
        // Comes after the collection so that nodes marked by it are destroyed before the base
        // teardown.
        destroyMarkedNodes();
        VisualTest::TearDown();
    }
    // Runs the chunk and gives tostring of its first result, or "error: <message>".
    std::string run(const std::string& chunk) {
        if (luaL_dostring(state_, chunk.c_str()) != 0) {
            // On failure, luaL_dostring leaves the error message on top of the stack.
            std::string error = std::string("error: ") + lua_tostring(state_, -1);
            lua_settop(state_, 0);
            return error;
        }
        std::string result;
        // A chunk that returns nothing yields "".
        if (lua_gettop(state_) > 0) {
            lua_getglobal(state_, "tostring");
            // Slot 1 holds the chunk's first result, so extra return values are ignored.
            lua_pushvalue(state_, 1);
            lua_call(state_, 1, 1);
            result = lua_tostring(state_, -1);
        }
        // Clearing the stack keeps the next chunk's first result at slot 1.
        lua_settop(state_, 0);
        return result;
    }
};

// Each case runs after a prelude that makes a (parent p with child c) under the root, and a loose node n.
TEST_F(LuaWorldNodeTest, HierarchyStateAndCodes) {
    // g is a grandchild of p through c. It gives the cycle cases a descendant two levels down.
    const std::string prelude = R"(
        p = WorldNode.create() p:setName("p") p:attachToWorld()
        c = WorldNode.create() c:setName("c") p:addChildNode(c)
        n = WorldNode.create() n:setName("n")
        g = WorldNode.create() c:addChildNode(g)
    )";
    const struct {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"return c:attachToWorld()", "2154102809"},
        {"return n:detachFromWorld()", "2154102810"},
        {"return n:removeChildNode(c)", "2154102811"},
        {"return n:detachComponent(nil)", "2154102787"},
        {"return p:getParentNode() == nil and c:getParentNode() == p", "true"},
        // Every value of these is checked: run gives the first one only, so they are joined into one.
        {"local r = c:detachFromWorld() return r .. ' ' .. tostring(c:getParentNode() == nil)", "0 true"},
        {"local added = n:addHierarchyToRoot() local top = n:getParentNode() == nil "
         "return added .. ' ' .. tostring(top) .. ' ' .. n:removeHierarchy() .. ' ' .. n:detachFromWorld()",
         "0 true 0 2154102810"},
        {"return WorldNode.addHierarchyToNode(p, n), n:getParentNode() == p", "0"},
        // Cycles: the node itself or a descendant as the new parent; nothing changes.
        {"return c:addChildNode(c)", "2154102814"},
        {"local r = c:removeChildNode(g) return g:addChildNode(p) == 2154102809 and r", "0"},
        {"return p:setNewParent(g) == 2154102814 and c:getParentNode() == p and p:isVisible()", "true"},
        {"return WorldNode.addHierarchyToNode(g, p)", "2154102814"},
        {"return p:getChildByName('c') == c and p:getChildByName('g') == nil and p:getChildByName(1) == nil", "true"},
        {"p:setVisible(false) return c:isVisible(), c:isSelfVisible()", "false"},
        {"p:setVisible(false) return c:isSelfVisible()", "true"},
        {"p:setVisible(false) p:setVisible(true) return c:isVisible() and g:isVisible()", "true"},
        {"p:destroy() return p:isDestroyed() and c:isDestroyed() and g:isDestroyed() and not n:isDestroyed()", "true"},
        {"c:destroy() return p:getChildByName('c') == c", "true"},
        {"return WorldNode.create(5)", "nil"},
        {"return getmetatable(WorldNode.create()) == WorldNode", "true"},
        {"Some = setmetatable({}, {__index = WorldNode}) Some.__index = Some "
         "return getmetatable(WorldNode.create(Some)) == Some and getmetatable(Some:create()) == Some", "true"},
        {"return n:getComponent(5), #n:getComponents(5), #n:getAllComponents()", "nil"},
        {"return #n:getComponents(5) + #n:getAllComponents()", "0"},
        {"return n:getName() .. '|' .. WorldNode.create():getName() .. '|'", "n||"},
        {"n:setCategory(5) n:setZIndex(3) return n:getCategory() * 10 + n:getZIndex()", "53"},
        {"p:setColor(0.5, 1, 1, 0.5) c:setAlpha(0.5) return c:getAlpha() * 100 + c:getSelfAlpha()", "25.5"},
        // Bad input.
        {"return p:addChildNode(nil)", "error: Lua object pointer is NULL!"},
        {"return p:removeChildNode()", "error: Wrong number of parameters! Got 1, expected 2."},
        {"return p:attachComponent(nil)", "error: Lua object pointer is NULL!"},
        {"return WorldNode.addHierarchyToNode(p, nil)", "error: Lua object pointer is NULL!"},
        {"return p:setEnabled('yes')", "error: boolean expected, got string"},
        {"return p:setNewParent(nil, nil)", "error: boolean expected, got nil"},
    };
    // Each case gets a fresh prelude. Its globals are rebound to new nodes, so no case sees
    // another's changes.
    for (const auto& test : cases) {
        ASSERT_EQ(run(prelude), "");
        const std::string got = run(test.chunk);
        const std::string expected = test.expected;
        // Expected values starting with "error: " match as a substring of got, after that
        // 7-character prefix is stripped.
        if (expected.rfind("error: ", 0) == 0) {
            EXPECT_NE(got.find(expected.substr(7)), std::string::npos) << test.chunk << " gave " << got;
        } else {
            EXPECT_EQ(got, expected) << test.chunk;
        }
        // Detaching p takes c and g with it. All four nodes are destroyed, and destroyMarkedNodes
        // deletes them before the next prelude.
        ASSERT_EQ(run("p:detachFromWorld() for _, x in ipairs({p, c, n, g}) do x:destroy() end"), "");
        destroyMarkedNodes();
    }
    // Names must be text.
    ASSERT_EQ(run(prelude), "");
    // Runs against the prelude above, which the loop leaves in place without cleanup.
    for (const char* chunk : {"n:setName(nil)", "n:setName({})", "n:getChildByName(true)"}) {
        EXPECT_NE(run(chunk).find("string expected"), std::string::npos) << chunk;
    }
    // A node deleted by the frame update answers through its old table with the null-object error.
    ASSERT_EQ(run("old = n n:destroy()"), "");
    destroyMarkedNodes();
    // The global old still refers to n's table after the node itself has been deleted.
    EXPECT_NE(run("return old:getName()").find("Lua object pointer is NULL!"), std::string::npos);
}

TEST_F(LuaWorldNodeTest, TransformTable) {
    // The fixture script returns one string, with "" meaning no failures. A load or run error
    // leaves its message at the top instead.
    ASSERT_EQ(luaL_loadfile(state_, fixturePath("world_node_transforms.lua").c_str()), 0);
    ASSERT_EQ(lua_pcall(state_, 0, 1, 0), 0) << lua_tostring(state_, -1);
    EXPECT_STREQ(lua_tostring(state_, -1), "");
    lua_settop(state_, 0);
}

// A parent scaled to 0 has no inverse: world setters leave the local values, inverse queries return the
// input, everything stays finite.
TEST_F(LuaWorldNodeTest, SingularParentKeepsValuesFinite) {
    // The results are compared in text form. A non-finite value short-circuits to 'not finite'
    // before any output is built.
    const std::string result = run(R"(
        local p = WorldNode.create() p:setLocalScale(0, 0)
        local c = WorldNode.create() p:addChildNode(c) c:setLocalPosition(4, 5)
        c:setWorldPosition(10, 10)
        c:setWorldTransform(1, 0, 3, 0, 1, 3)
        local o = WorldNode.create() o:setLocalPosition(1, 1)
        o:setNewParent(p, true)
        local values = {c:getLocalPosition()}
        for _, v in ipairs({c:worldToLocalPosition(7, 8)}) do values[#values + 1] = v end
        for _, v in ipairs({c:worldToLocalDirection(7, 8)}) do values[#values + 1] = v end
        for _, v in ipairs({o:getLocalTransform()}) do values[#values + 1] = v end
        for _, v in ipairs({o:getWorldTransform()}) do values[#values + 1] = v end
        for _, v in ipairs(values) do if v ~= v or v == math.huge or v == -math.huge then return 'not finite' end end
        p:destroy() o:destroy()
        return table.concat(values, ',', 1, 6))");
    // Only the first six values are compared: the local position (4, 5) kept despite the world
    // setters, then (7, 8) returned unchanged by both inverse queries. The transforms of o are
    // only checked for finiteness.
    EXPECT_EQ(result, "4,5,7,8,7,8");
}

TEST_F(LuaWorldNodeTest, VisualComponentMethods) {
    // One sprite serves every case. It is reattached to a fresh node each time, and its state is
    // reset after each case.
    auto* sprite = make<SpriteComponent>(COMPONENT_TYPE_SPRITE);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->bindScriptClass("SpriteComponent"), 0u);
    lua::setGlobal(state_, "s", sprite->luaValue());
    const struct {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"s:setZIndex(3) return s:getLayer()", "3"},
        {"s:setLayer(4) return s:getZIndex()", "4"},
        {"n:setZIndex(10) s:setLayer(1) s:setWorldZIndex(12) return s:getLayer()", "2"},
        {"n:setZIndex(10) s:setLayer(1) s:setWorldZIndex(11) return s:getLayer() * 100 + s:getWorldZIndex()", "111"},
        {"n:setColor(0.5, 1, 1, 1) s:setColorR(0.5) return s:getColorR() * 10 + s:getSelfColorR()", "3"},
        {"n:setColor(1, 1, 1, 0.5) s:setColor(1, 1, 1, 0.5) return s:getAlpha()", "0.25"},
        {"s:setBlendPreset('x') return s:getBlendPreset()", "0"},
        {"s:setBlendPreset(4) return s:getBlendPreset()", "4"},
        {"return s:isVisible()", "true"},
        {"return s:isCulled()", "false"},
        {"s:setVisible(false) return s:isSelfVisible()", "false"},
        {"return s:setVisible(1)", "error"},
        {"return s:setColor(1, 1, 1)", "error"},
        {"return VisualComponent.getLayer(n)", "error"},
    };
    // In these cases, the world Z index is the node's Z index plus the layer: 10 + 2 = 12 and 10 +
    // 1 = 11 (shown as 1 * 100 + 11 = 111). The colour is node times self: 0.5 * 0.5 = 0.25, so
    // 2.5 + 0.5 = 3.
    for (const auto& test : cases) {
        WorldNode* node = worldNode();
        ASSERT_EQ(node->bindScriptClass("WorldNode"), 0u);
        ASSERT_EQ(node->addComponent(sprite), 0u);
        lua::setGlobal(state_, "n", node->luaValue());
        std::string got = run(test.chunk);
        // Any error message is reduced to "error", so the table only needs to mark which calls
        // fail.
        if (got.rfind("error", 0) == 0) {
            got = "error";
        }
        EXPECT_EQ(got, test.expected) << test.chunk;
        // Restores the sprite's visibility and colour, then detaches and destroys the node, so the
        // next case starts from the same sprite state.
        ASSERT_EQ(node->removeComponent(sprite), 0u);
        sprite->setVisible(true);
        sprite->setColor(Color{});
        ASSERT_EQ(g_world->root.removeChild(node), 0u);
        ASSERT_EQ(destroyWorldNodeTree(node), 0u);
    }
    // Not started (attached to no node in the world): not visible.
    EXPECT_EQ(run("return s:isVisible()"), "false");
    ASSERT_EQ(run("s:setWrapModes(3, 1) s:setFilters(2, 0)"), "");
    // setWrapModes(3, 1) gives GL_REPEAT for S and GL_MIRRORED_REPEAT for T.
    EXPECT_EQ(sprite->wrapS(), static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(sprite->wrapT(), static_cast<GLenum>(GL_MIRRORED_REPEAT));
    // setFilters(2, 0) gives GL_LINEAR for min and GL_NEAREST for mag.
    EXPECT_EQ(sprite->minFilter(), static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(sprite->magFilter(), static_cast<GLenum>(GL_NEAREST));
    ASSERT_EQ(run("s:setSamplerSettings(0, 1, 1, 'x')"), "");
    // After setSamplerSettings, min is GL_NEAREST and S and T have swapped their wrap modes.
    EXPECT_EQ(sprite->minFilter(), static_cast<GLenum>(GL_NEAREST));
    EXPECT_EQ(sprite->wrapS(), static_cast<GLenum>(GL_MIRRORED_REPEAT));
    EXPECT_EQ(sprite->wrapT(), static_cast<GLenum>(GL_REPEAT));
    // The sprite was added to no node at the end, so the test drops its script object and frees it
    // directly.
    sprite->destroyScriptObject();
    delete sprite;
}

} // namespace
} // namespace dwen
