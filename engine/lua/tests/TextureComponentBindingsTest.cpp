/*
 * Exercises the Lua bindings of TextureComponent through the shared component fixture. One test
 * builds a component from a script and checks its defaults, the draw offsets derived from pivot
 * and size, the texture rectangle built from offset and repeat, and texture assignment. The other
 * checks that refused arguments leave the component unchanged and that a destroyed component
 * answers through its old script value with the null-object error.
 */
#include "engine/lua/tests/ComponentBindingsFixture.h"
#include "engine/scene/SpriteComponent.h"
#include "engine/scene/TextureComponent.h"

namespace dwen {
namespace {

using TextureComponentBindings = testing::ComponentBindingsTest;

TEST_F(TextureComponentBindings, PivotSizeAndOffsets) {
    TextureComponent* texture = made<TextureComponent>("x = TextureComponent.create() return x");
    ASSERT_NE(texture, nullptr);
    expectValues({
        {"getmetatable(x) == TextureComponent", "true"},
        {"table.concat({x:getPivot()}, ' ')", "0 1"},
        {"table.concat({x:getTextureOffset()}, ' ')", "0 0"},
        {"table.concat({x:getTextureRepeat()}, ' ')", "1 1"},
        {"x:getTexture()", "nil"},
    });

    EXPECT_EQ(run("x:setPivot(0.5, 0.5) x:setSize(100, 40)"), "");
    // The X offset is -pivotX * width, so a pivot of 0.5 and a width of 100 give -50.
    EXPECT_FLOAT_EQ(texture->offsetX(), -50.0f);
    // The Y offset is -(1 - pivotY) * height: -(1 - 0.5) * 40 = -20. The default pivot (0, 1)
    // therefore gives offsets of 0 0.
    EXPECT_FLOAT_EQ(texture->offsetY(), -20.0f);
    EXPECT_EQ(run("x:setPivot(1, 0.75) x:setWidth(10)"), "");
    // The new width alone moves X to -1 * 10. The height stays 40, so Y becomes -(1 - 0.75) * 40 =
    // -10.
    EXPECT_FLOAT_EQ(texture->offsetX(), -10.0f);
    EXPECT_FLOAT_EQ(texture->offsetY(), -10.0f);
    EXPECT_EQ(run("x:setHeight(8)"), "");
    // Only the height changed: -(1 - 0.75) * 8 = -2.
    EXPECT_FLOAT_EQ(texture->offsetY(), -2.0f);
    EXPECT_EQ(value("table.concat({x:getSize()}, ' ') .. ' ' .. table.concat({x:getPivot()}, ' ')"),
              "10 8 1 0.75");

    // The offset moves the rectangle and keeps the repeat.
    EXPECT_EQ(run("x:setTextureRepeat(2, 1) x:setTextureOffset(0.25, 0)"), "");
    expectValues({
        {"table.concat({x:getTextureOffset()}, ' ')", "0.25 0"},
        {"table.concat({x:getTextureRepeat()}, ' ')", "2 1"},
    });
    EXPECT_EQ(run("x:setTextureOffsetX(0.5) x:setTextureRepeatX(3)"), "");
    // Right is offsetX + repeatX = 0.5 + 3. Bottom is offsetY + repeatY = 0 + 1.
    EXPECT_FLOAT_EQ(texture->right(), 3.5f);
    EXPECT_FLOAT_EQ(texture->bottom(), 1.0f);
    EXPECT_EQ(run("x:setTextureOffsetY(0.5) x:setTextureRepeatY(2)"), "");
    expectValues({
        {"table.concat({x:getTextureOffset()}, ' ')", "0.5 0.5"},
        {"table.concat({x:getTextureRepeat()}, ' ')", "3 2"},
    });

    EXPECT_EQ(run("x:resetSize()"), ""); // nothing without a texture
    EXPECT_EQ(value("table.concat({x:getSize()}, ' ')"), "10 8");
    EXPECT_EQ(run("x:setTexture(t) x:resetSize()"), "");
    EXPECT_EQ(value("x:getTexture() == t"), "true");
    // With a texture set, resetSize takes its pixel size.
    EXPECT_EQ(value("table.concat({x:getSize()}, ' ')"), "128 64");
    // The pivot X of 1 applies to the new width: -1 * 128.
    EXPECT_FLOAT_EQ(texture->offsetX(), -128.0f);
    EXPECT_EQ(run("x:setTexture(nil)"), "");
    EXPECT_EQ(value("x:getTexture()"), "nil");
}

TEST_F(TextureComponentBindings, RefusesBadArguments) {
    TextureComponent* texture = made<TextureComponent>("x = TextureComponent.create() return x");
    made<SpriteComponent>("s = SpriteComponent.create() return s");
    ASSERT_NE(texture, nullptr);
    expectErrors({
        {"x:setTexture(three)",
         "invalid resource type, expected 1 (TextureResource), got 6 (SpriteAnimationResource)"},
        {"x:setTexture(plain)",
         "invalid resource type, expected 1 (TextureResource), got 10 (SpriteResource)"},
        {"x:setTexture(unloaded)", "resource (Resource) is not loaded"},
        {"x:setTexture({})", "invalid lua type! expected 7 (userdata), got 5 (table)"},
        {"x:setPivot(0.5, '')", "bad argument #2 to 'setPivot' (number expected, got string)"},
        {"x:setTextureRepeatX(true)", "(number expected, got boolean)"},
        {"x:setSize(1, 2, 3)", "Wrong number of parameters! Got 4, expected 3."},
        {"TextureComponent.getPivot(s)", "invalid object type"},
        {"TextureComponent.getPivot(nil)", "Lua object pointer is NULL!"},
    });
    // None of the refused setTexture calls stored a texture.
    EXPECT_EQ(texture->texture(), nullptr);
    destroyNow(texture);
    // The global x still holds the old script value after destroyNow, and any method on it reports
    // a null object.
    EXPECT_NE(value("x:getPivot()").find("Lua object pointer is NULL!"), std::string::npos);
}

} // namespace
} // namespace dwen
