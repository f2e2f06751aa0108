/*
 * Tests the CameraComponent and ClickableComponent Lua bindings on objects built by the ClickTest
 * fixture's camera and box helpers. Each check evaluates a Lua expression through eval and
 * compares its text, or searches the text for an error message. Setters are always read back
 * through the matching getters.
 */
#include "engine/scene/tests/ClickFixture.h"

namespace dwen {
namespace {

using testing::ClickTest;

TEST_F(ClickTest, CameraBindings) {
    CameraComponent* made = camera(0, 0);
    lua::setGlobal(state_, "cam", made->luaValue());
    // The world origin maps to the screen centre, and screenToWorldPosition inverts it.
    EXPECT_EQ(eval("select(1, cam:worldToScreenPosition(0, 0)) .. ' ' .. select(2, cam:worldToScreenPosition(0, 0))"),
              "640 360");
    EXPECT_EQ(eval("select(1, cam:screenToWorldPosition(640, 360)) .. ' ' .. select(2, cam:screenToWorldPosition(640, 360))"),
              "0 0");
    // Moving the viewport to the right half of the screen changes the mapping, yet world and
    // screen coordinates still round-trip exactly.
    run("cam:setViewportRect(0.5, 0, 0.5, 1)");
    EXPECT_EQ(eval("table.concat({cam:worldToScreenPosition(-100, 20)}, ' ')"), "910 380");
    EXPECT_EQ(eval("table.concat({cam:screenToWorldPosition(910, 380)}, ' ')"), "-100 20");

    run("cam:setViewportRect('a', 0, 1, 1)");
    // The x value was 0.5 before. The call does not raise: it takes the non-number 'a' as 0.
    // setClearColor, by contrast, raises on the same kind of argument.
    EXPECT_EQ(eval("(cam:getViewportRect())"), "0");
    EXPECT_NE(eval("cam:setClearColor('a', 0, 0, 1)").find("bad argument"), std::string::npos);
    run("cam:setClearColor(0.25, 0.5, 0.75, 1) cam:setClearScreen(true)");
    EXPECT_EQ(eval("table.concat({cam:getClearColor()}, ' ') .. ' ' .. tostring(cam:getClearScreen())"),
              "0.25 0.5 0.75 1 true");
    // The default mask has all 32 bits set.
    EXPECT_EQ(eval("cam:getCategoryMask()"), "4294967295");
    run("cam:setCategoryMask(4294967294) cam:setOrder(-3) cam:setTargetScreen(1)");
    EXPECT_EQ(eval("cam:getCategoryMask() .. ' ' .. cam:getOrder() .. ' ' .. cam:getTargetScreen()"),
              "4294967294 -3 1");
    // Without a render target nil changes nothing; the screen stays as it was.
    run("cam:setRenderTarget(nil)");
    // Without a render target, setRenderTarget(nil) leaves the target screen set just before
    // untouched.
    EXPECT_EQ(eval("cam:getTargetScreen()"), "1");
    EXPECT_EQ(eval("cam:getRenderTarget()"), "nil");

    // A non-table argument makes create return nil instead of raising.
    EXPECT_EQ(eval("CameraComponent.create('x')"), "nil");
    EXPECT_EQ(eval("CameraComponent.create():getTypeName()"), "CameraComponent");
    EXPECT_NE(eval("cam:getOrder(1)").find("Wrong number of parameters"), std::string::npos);
}

TEST_F(ClickTest, ClickableBindings) {
    ClickableComponent* low = box(0, 0, 10, 10, 1);
    ClickableComponent* high = box(0, 0, 10, 10, 5, 3);
    low->luaValue().setField("name", LuaValue::fromString(state_, "low"));
    high->luaValue().setField("name", LuaValue::fromString(state_, "high"));
    lua::setGlobal(state_, "low", low->luaValue());
    lua::setGlobal(state_, "high", high->luaValue());
    run("function names(list) local out = {} for i, c in ipairs(list) do out[i] = c.name end "
        "return table.concat(out, ' ') end");

    // Both boxes cover (2, 2). raycastAll lists high before low, and raycastNearest picks high.
    EXPECT_EQ(eval("names(ClickableComponent.raycastAll(2, 2))"), "high low");
    EXPECT_EQ(eval("ClickableComponent.raycastNearest(2, 2).name"), "high");
    EXPECT_EQ(eval("ClickableComponent.raycastNearest(50, 2)"), "nil");
    // Mask 0 selects nothing. Masks 1 and 8 each select only one of the two boxes, by their
    // categories.
    EXPECT_EQ(eval("names(ClickableComponent.raycastAllInCategories(2, 2, 0))"), "");
    EXPECT_EQ(eval("names(ClickableComponent.raycastAllInCategories(2, 2, 1))"), "low");
    EXPECT_EQ(eval("ClickableComponent.raycastNearestInCategories(2, 2, 8).name"), "high");
    EXPECT_EQ(eval("ClickableComponent.getAutoRaycastMask()"), "4294967295");

    run("low:setLayer(5)");
    EXPECT_EQ(eval("low:getZIndex()"), "5");
    high->node()->setZIndex(10);
    high->node()->updateWorldZIndex();
    run("high:setWorldZIndex(4)");
    // High starts with local and world z both at 10. Asking for world z 4 shifts the local value
    // by the same -6, to -6.
    EXPECT_EQ(eval("high:getZIndex() .. ' ' .. high:getWorldZIndex()"), "-6 4");

    run("low:setCircleShape(3) low:setCenter(1, 2)");
    EXPECT_EQ(eval("low:getShapeType() .. ' ' .. low:getCircleShapeRadius()"), "1 3");
    EXPECT_EQ(eval("table.concat({low:getCenter()}, ' ')"), "1 2");
    // Circle of radius 3 centred at (1, 2): (4, 2) lies exactly on the edge and hits, while (4.1,
    // 2) is outside.
    EXPECT_EQ(eval("tostring(low:hitTest(4, 2)) .. ' ' .. tostring(low:hitTest(4.1, 2))"), "true false");
    run("low:setBoxShape(6, 8)");
    EXPECT_EQ(eval("table.concat({low:getBoxShapeSize()}, ' ')"), "6 8");

    EXPECT_EQ(eval("low:getClickListener()"), "nil");
    run("low:setClickListener(high)");
    EXPECT_EQ(eval("low:getClickListener().name"), "high");
    run("low:setClickListener(nil)");
    EXPECT_EQ(eval("low:getClickListener()"), "nil");

    EXPECT_EQ(eval("ClickableComponent.create(5)"), "nil");
    // A table argument becomes the new component's class.
    EXPECT_EQ(eval("(function() local K = {} return getmetatable(ClickableComponent.create(K)) == K end)()"), "true");
    // A camera is not a clickable.
    lua::setGlobal(state_, "cam", camera(0, 0)->luaValue());
    // Passing another component type raises a type error, and nil raises a null-pointer error,
    // instead of either being used as a clickable.
    EXPECT_NE(eval("ClickableComponent.getLayer(cam)").find("invalid object type"), std::string::npos);
    EXPECT_NE(eval("ClickableComponent.getLayer(nil)").find("Lua object pointer is NULL!"), std::string::npos);
}

} // namespace
} // namespace dwen
