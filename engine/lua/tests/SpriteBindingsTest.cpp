/*
 * Tests the Lua bindings of SpriteComponent and AnimatedSpriteComponent through the shared
 * component bindings fixture. It covers creation with or without a script class, the sprite,
 * pivot, size and flip accessors, animation playback and switching, and the error text for wrong
 * arguments. value evaluates an expression to its text, and run returns an error string or an
 * empty one. made<T> runs code and returns the engine component behind the returned table, so C++
 * state such as the quad and the frame index can be checked directly. The globals plain, trim,
 * three, one and t used here are resources not defined in this file.
 */
#include "engine/lua/tests/ComponentBindingsFixture.h"
#include "engine/scene/AnimatedSpriteComponent.h"
#include "engine/scene/SpriteComponent.h"

namespace dwen {
namespace {

using SpriteBindings = testing::ComponentBindingsTest;

// create refuses a non-class argument such as a number or a string and returns nil. With no
// argument or nil, it binds the base class and the component has no node yet.
TEST_F(SpriteBindings, CreateBindsTheClassOrNothing) {
    const std::vector<testing::BindingCase> cases = {
        {"SpriteComponent.create(5)", "nil"},
        {"AnimatedSpriteComponent.create('x')", "nil"},
        {"getmetatable(SpriteComponent.create()) == SpriteComponent", "true"},
        {"SpriteComponent.create():getNode()", "nil"},
        {"SpriteComponent.create(nil):getTypeName()", "SpriteComponent"},
        {"AnimatedSpriteComponent.create():getTypeName()", "AnimatedSpriteComponent"},
        // Called with the colon on a script class, the class is argument 1.
        {"(function() local My = setmetatable({}, AnimatedSpriteComponent) My.__index = My "
         "local c = AnimatedSpriteComponent.create(My) return getmetatable(c) == My and "
         "c:isInstanceOf(VisualComponent) end)()",
         "true"},
        {"(function() local My = setmetatable({}, SpriteComponent) My.__index = My "
         "return getmetatable(My:create()) == My end)()",
         "true"},
    };
    // Each expression is evaluated and its text compared with the expected string.
    expectValues(cases);
}

TEST_F(SpriteBindings, SpritePivotSizeAndFlips) {
    SpriteComponent* sprite = made<SpriteComponent>("s = SpriteComponent.create() return s");
    ASSERT_NE(sprite, nullptr);
    // With no sprite set, the pivot reads 0 0 and resetSize has nothing to reset.
    EXPECT_EQ(value("table.concat({s:getPivot()}, ' ')"), "0 0");
    EXPECT_EQ(value("s:getSprite()"), "nil");
    EXPECT_EQ(run("s:resetSize()"), ""); // nothing without a sprite

    EXPECT_EQ(run("s:setSprite(plain)"), "");
    EXPECT_EQ(value("s:getSprite() == plain"), "true");
    // With plain, the pivot is reported as fractions of the sprite size rather than in pixels.
    EXPECT_EQ(value("table.concat({s:getPivot()}, ' ')"), "0.5 0.25");
    EXPECT_EQ(value("table.concat({s:getSize()}, ' ')"), "32 32");
    EXPECT_EQ(run("s:setSize(64, 16)"), "");
    EXPECT_EQ(value("table.concat({s:getSize()}, ' ')"), "64 16");
    EXPECT_EQ(run("s:resetSize()"), "");
    EXPECT_EQ(value("table.concat({s:getSize()}, ' ')"), "128 64");

    // A trimmed sprite answers from its source size: pivot (25, 15) in 50 x 60.
    EXPECT_EQ(run("s:setSprite(trim)"), "");
    // Pivot 25 of width 50 gives 0.5, and pivot 15 of height 60 gives 0.25.
    EXPECT_EQ(value("string.format('%.4f %.4f', s:getPivot())"), "0.5000 0.2500");

    // The frame edges are saved before flipping, so the swap can be checked against them.
    const float left = sprite->quad().frame().left;
    const float right = sprite->quad().frame().right;
    EXPECT_EQ(run("s:setFlipHorizontal(true)"), "");
    // A second setFlipHorizontal(true) does not swap the edges back: left and right end up
    // exchanged exactly once.
    EXPECT_EQ(run("s:setFlipHorizontal(true)"), "");
    EXPECT_EQ(value("tostring(s:isFlippedHorizontal()) .. ' ' .. tostring(s:isFlippedVertical())"),
              "true false");
    EXPECT_FLOAT_EQ(sprite->quad().frame().left, right);
    EXPECT_FLOAT_EQ(sprite->quad().frame().right, left);
    EXPECT_EQ(run("s:setFlipVertical(true)"), "");
    EXPECT_EQ(value("s:isFlippedVertical()"), "true");

    EXPECT_EQ(run("s:setSprite(nil)"), "");
    EXPECT_EQ(value("s:getSprite()"), "nil");
    // Clearing the sprite returns the pivot to 0 0.
    EXPECT_EQ(value("table.concat({s:getPivot()}, ' ')"), "0 0");
}

TEST_F(SpriteBindings, SpriteRefusesBadArguments) {
    SpriteComponent* sprite = made<SpriteComponent>("s = SpriteComponent.create() return s");
    made<AnimatedSpriteComponent>("a = AnimatedSpriteComponent.create() return a");
    ASSERT_NE(sprite, nullptr);
    // The counts in the parameter errors include self, so s:getPivot(1) reports Got 2. The type
    // numbers come from the bindings' own messages.
    const std::vector<testing::BindingCase> cases = {
        {"s:setSprite(three)",
         "invalid resource type, expected 10 (SpriteResource), got 6 (SpriteAnimationResource)"},
        {"s:setSprite('plain')", "invalid lua type! expected 7 (userdata)"},
        {"s:setSize('wide', 1)", "bad argument #1 to 'setSize' (number expected, got string)"},
        {"s:setFlipHorizontal(1)", "bad argument #1 to 'setFlipHorizontal' (boolean expected, got number)"},
        {"s:getPivot(1)", "Wrong number of parameters! Got 2, expected 1."},
        {"s:setSize(1)", "Wrong number of parameters! Got 2, expected 3."},
        {"SpriteComponent.getSize(nil)", "Lua object pointer is NULL!"},
        {"SpriteComponent.getSize(a)", "invalid object type"},
        {"SpriteComponent.getSize(5)", "invalid type, expected lightuserdata"},
    };
    expectErrors(cases);
    // A destroyed component's table reaches nothing.
    destroyNow(sprite);
    // After destroyNow, the table's pointer is null, so any method call raises instead of reaching
    // freed memory.
    EXPECT_NE(value("s:getSize()").find("Lua object pointer is NULL!"), std::string::npos);
}

TEST_F(SpriteBindings, AnimationPlaysEndsAndChanges) {
    AnimatedSpriteComponent* sprite =
        made<AnimatedSpriteComponent>("a = AnimatedSpriteComponent.create() return a");
    ASSERT_NE(sprite, nullptr);
    // A new animated sprite is auto-updated and not looped.
    EXPECT_EQ(value("tostring(a:isAutoUpdated()) .. ' ' .. tostring(a:isLooped())"), "true false");
    EXPECT_EQ(value("a:getSpriteAnimation()"), "nil");
    EXPECT_EQ(run("a:setSpriteAnimation(three)"), "");
    EXPECT_EQ(value("a:getSpriteAnimation() == three"), "true");
    EXPECT_EQ(value("table.concat({a:getSize()}, ' ')"), "32 32");
    EXPECT_EQ(value("table.concat({a:getAnchor()}, ' ')"), "-16 -16");
    EXPECT_EQ(value("a:animEnded()"), "false");

    EXPECT_EQ(run("a:increaseTime(0.15)"), ""); // into frame 1 (b)
    EXPECT_EQ(sprite->state().frameIndex, 1u);
    EXPECT_EQ(value("table.concat({a:getSize()}, ' ')"), "16 8");
    EXPECT_EQ(value("a:animEnded()"), "false");
    EXPECT_EQ(run("a:increaseTime(5)"), "");
    // Without looping, a long time step runs past the last frame and the animation ends.
    EXPECT_EQ(value("a:animEnded()"), "true");
    EXPECT_EQ(run("a:restart()"), "");
    // restart returns to frame 0 and clears the ended state.
    EXPECT_EQ(sprite->state().frameIndex, 0u);
    EXPECT_EQ(value("a:animEnded()"), "false");
    EXPECT_EQ(run("a:setLoop(true)"), "");
    EXPECT_EQ(run("a:increaseTime(5)"), "");
    // With looping on, the same long step never ends the animation.
    EXPECT_EQ(value("a:animEnded()"), "false");
    EXPECT_EQ(run("a:setLoop(false)"), "");

    // changeAnimation keeps frame and time; a shorter animation clamps the frame to its last one.
    EXPECT_EQ(run("a:restart() a:increaseTime(0.4)"), "");
    // A step of 0.4 seconds lands on frame 2 of three.
    EXPECT_EQ(sprite->state().frameIndex, 2u);
    const float time = sprite->state().time;
    EXPECT_EQ(run("a:changeAnimation(one)"), "");
    // one is shorter, so the frame index drops to 0 while the time is unchanged.
    EXPECT_EQ(sprite->state().frameIndex, 0u);
    EXPECT_FLOAT_EQ(sprite->state().time, time);
    EXPECT_EQ(value("table.concat({a:getSize()}, ' ')"), "16 8");
    EXPECT_EQ(run("a:changeAnimation(nil)"), "");
    EXPECT_EQ(value("a:getSpriteAnimation()"), "nil");

    // setSpriteAnimation restarts and keeps the loop flag; nil resets the quad.
    EXPECT_EQ(
        run("a:setLoop(true) a:setSpriteAnimation(three) a:increaseTime(0.15) a:setSpriteAnimation(three)"),
        "");
    // Setting the same animation again restarts it at frame 0 and keeps the loop flag.
    EXPECT_EQ(sprite->state().frameIndex, 0u);
    EXPECT_EQ(value("a:isLooped()"), "true");
    EXPECT_EQ(run("a:setSpriteAnimation(nil)"), "");
    EXPECT_EQ(value("a:getSpriteAnimation()"), "nil");
    // A nil animation resets the size to 0 0 and the quad's horizontal pivot to 0.5.
    EXPECT_EQ(value("table.concat({a:getSize()}, ' ')"), "0 0");
    EXPECT_FLOAT_EQ(sprite->state().quad.frame().pivotX, 0.5f);

    EXPECT_EQ(run("a:setAutoUpdate(false)"), "");
    EXPECT_EQ(value("a:isAutoUpdated()"), "false");
    EXPECT_EQ(run("a:setFlipVertical(true)"), "");
    EXPECT_EQ(value("tostring(a:isFlippedHorizontal()) .. ' ' .. tostring(a:isFlippedVertical())"),
              "false true");
}

TEST_F(SpriteBindings, AnimationRefusesBadArguments) {
    made<AnimatedSpriteComponent>("a = AnimatedSpriteComponent.create() return a");
    made<SpriteComponent>("s = SpriteComponent.create() return s");
    // t is not a resource, so its type shows as a bare 1 without a name. An
    // AnimatedSpriteComponent method called on a SpriteComponent is refused as the wrong object
    // type.
    const std::vector<testing::BindingCase> cases = {
        {"a:setSpriteAnimation(plain)",
         "invalid resource type, expected 6 (SpriteAnimationResource), got 10 (SpriteResource)"},
        {"a:changeAnimation(t)", "invalid resource type, expected 6 (SpriteAnimationResource), got 1"},
        {"a:increaseTime('soon')", "(number expected, got string)"},
        {"a:setLoop(nil)", "(boolean expected, got nil)"},
        {"a:setAutoUpdate()", "Wrong number of parameters! Got 1, expected 2."},
        {"AnimatedSpriteComponent.animEnded(s)", "invalid object type"},
        {"AnimatedSpriteComponent.restart(nil)", "Lua object pointer is NULL!"},
    };
    expectErrors(cases);
}

} // namespace
} // namespace dwen
