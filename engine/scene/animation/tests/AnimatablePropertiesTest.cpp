/*
 * Tests the animatable property registry. They check the row count for each object type and the
 * value types of sample rows. They also call single setters directly through the fixture's set
 * helper, on nodes under the world root with real components attached, and check how each write
 * changes the node or component.
 */
#include "engine/scene/ClickableComponent.h"
#include "engine/scene/SpriteComponent.h"
#include "engine/scene/TextureComponent.h"
#include "engine/scene/TilemapComponent.h"
#include "engine/scene/animation/tests/AnimationFixture.h"

#include <gtest/gtest.h>

namespace dwen {
namespace {

using T = BASE_OBJECT_TYPE;

class AnimatableProperties : public testing::AnimationTest {};

// The counts are pinned, so adding or removing a row for any listed type fails this test until the
// table is updated.
TEST_F(AnimatableProperties, EveryTypeHasItsRows) {
    const struct {
        T type;
        std::size_t count;
    } cases[] = {
        {T::BASE_OBJECT, 0}, {T::BASE_SCRIPT_OBJECT, 0}, {T::RESOURCE_HANDLE, 0}, {T::WORLD_NODE, 13},
        {T::COMPONENT, 1},   {T::VISUAL_COMPONENT, 11},  {T::ANIMATED_SPRITE, 14}, {T::PHYSICS, 0},
        {T::SCRIPT, 1},      {T::LABEL, 24},             {T::VIDEO, 0},           {T::MESH, 12},
        {T::CAMERA, 8},      {T::ANIMATOR, 3},           {T::SOUND, 2},           {T::SOUND_LISTENER, 1},
        {T::TILEMAP, 14},    {T::CLICKABLE, 5},          {T::TEXTURE_COMPONENT, 22}, {T::SPRITE_COMPONENT, 15},
        {T::PARTICLE_SYSTEM_COMPONENT, 0},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(g_animatablePropertyRegistry->properties(row.type).size(), row.count)
            << baseObjectTypeName(row.type);
    }
    // Listener and script components animate nothing but Enabled (script values go through script tracks).
    for (const T type : {T::SOUND_LISTENER, T::SCRIPT}) {
        EXPECT_NE(g_animatablePropertyRegistry->find(type, g_identifierTable->intern("Enabled")), nullptr);
    }
    // Value types as the setters read them.
    const struct {
        T type;
        const char* name;
        PropertyValueType valueType;
    } types[] = {
        {T::WORLD_NODE, "LocalPosition", PropertyValueType::Float2},
        {T::WORLD_NODE, "ZIndex", PropertyValueType::Int},
        {T::WORLD_NODE, "Color", PropertyValueType::Float4},
        {T::TILEMAP, "TileGridSize", PropertyValueType::Int2},
        {T::LABEL, "Text", PropertyValueType::String},
        {T::LABEL, "Flags", PropertyValueType::Int},
        {T::SPRITE_COMPONENT, "Sprite", PropertyValueType::Resource},
        {T::ANIMATOR, "Loop", PropertyValueType::Bool},
        {T::CLICKABLE, "Center", PropertyValueType::Float2},
    };
    for (const auto& row : types) {
        const AnimatableProperty* property =
            g_animatablePropertyRegistry->find(row.type, g_identifierTable->intern(row.name));
        ASSERT_NE(property, nullptr) << row.name;
        EXPECT_EQ(property->type, row.valueType) << row.name;
    }
}

// A node's alpha multiplies into its whole subtree. A sprite's alpha multiplies only into its own
// world colour: 0.5 times the inherited 0.5 gives 0.25, and the child sprite keeps 0.5.
TEST_F(AnimatableProperties, NodeAlphaColoursTheSubtreeSpriteAlphaOnlyItself) {
    WorldNode* parent = namedNode("parent");
    WorldNode* child = namedNode("child", parent);
    auto* sprite = attach<SpriteComponent>(parent, COMPONENT_TYPE_SPRITE);
    auto* childSprite = attach<SpriteComponent>(child, COMPONENT_TYPE_SPRITE);

    set(parent, "Alpha", 0.5f);
    EXPECT_FLOAT_EQ(parent->worldColor().a, 0.5f);
    EXPECT_FLOAT_EQ(child->worldColor().a, 0.5f);
    EXPECT_FLOAT_EQ(childSprite->worldColor().a, 0.5f);

    set(sprite, "Alpha", 0.5f);
    EXPECT_FLOAT_EQ(sprite->color().a, 0.5f);
    EXPECT_FLOAT_EQ(sprite->worldColor().a, 0.25f);
    EXPECT_FLOAT_EQ(parent->worldColor().a, 0.5f);
    EXPECT_FLOAT_EQ(childSprite->worldColor().a, 0.5f);
}

// Writing Text clears the string id, so the literal text wins. Flags marks the layout dirty only
// when the value differs from the current flags.
TEST_F(AnimatableProperties, LabelTextSetsTheTextAndClearsTheStringId) {
    auto* label = attach<LabelComponent>(namedNode("n"), COMPONENT_TYPE_LABEL);
    label->stringId = "GREETING";
    set(label, "Text", g_identifierTable->intern("Hello"));
    EXPECT_EQ(label->layout.text, "Hello");
    EXPECT_TRUE(label->stringId.empty());
    set(label, "Text", g_identifierTable->intern("Bye"));
    EXPECT_EQ(label->layout.text, "Bye");
    label->layout.dirty = false;
    set(label, "Flags", static_cast<std::int32_t>(label->layout.flags));
    EXPECT_FALSE(label->layout.dirty);
    set(label, "Flags", static_cast<std::int32_t>(label->layout.flags ^ 1u));
    EXPECT_TRUE(label->layout.dirty);
}

// The node sits directly under the world root, so its world position equals the written local
// position (3, -4).
TEST_F(AnimatableProperties, LocalPositionExistsForNodesOnly) {
    const Identifier name = g_identifierTable->intern("LocalPosition");
    EXPECT_NE(g_animatablePropertyRegistry->find(T::WORLD_NODE, name), nullptr);
    EXPECT_EQ(g_animatablePropertyRegistry->find(T::SPRITE_COMPONENT, name), nullptr);
    WorldNode* node = namedNode("n");
    set(node, "LocalPosition", Float2{{3.0f, -4.0f}});
    float x = 0.0f;
    float y = 0.0f;
    node->getWorldPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 3.0f);
    EXPECT_FLOAT_EQ(y, -4.0f);
}

// With the node at world z 4, a WorldZIndex of 10 gives layer 6 (10 - 4). Repeating the same write
// leaves the layer unchanged. Setting the node's world z to 7 moves the sprite to 7 + 6 = 13.
TEST_F(AnimatableProperties, VisualWorldZIndexMovesTheLayer) {
    WorldNode* node = namedNode("n");
    node->setZIndex(4);
    node->updateWorldZIndex();
    auto* sprite = attach<SpriteComponent>(node, COMPONENT_TYPE_SPRITE);
    sprite->updateWorldZIndex();
    ASSERT_EQ(sprite->worldZIndex(), 4);
    set(sprite, "WorldZIndex", std::int32_t{10});
    EXPECT_EQ(sprite->layer(), 6);
    EXPECT_EQ(sprite->worldZIndex(), 10);
    set(sprite, "WorldZIndex", std::int32_t{10});
    EXPECT_EQ(sprite->layer(), 6);
    // The node's own row: z-index chosen so that its world z-index becomes the value.
    set(node, "WorldZIndex", std::int32_t{7});
    EXPECT_EQ(node->worldZIndex(), 7);
    EXPECT_EQ(sprite->worldZIndex(), 13);
}

TEST_F(AnimatableProperties, TextureGeometryKeepsItsInvariants) {
    auto* texture = attach<TextureComponent>(namedNode("n"), COMPONENT_TYPE_TEXTURE);
    set(texture, "Size", Float2{{100.0f, 40.0f}});
    set(texture, "Pivot", Float2{{0.5f, 0.25f}});
    EXPECT_FLOAT_EQ(texture->storedPivotY(), 0.75f);
    EXPECT_FLOAT_EQ(texture->offsetX(), -50.0f);
    EXPECT_FLOAT_EQ(texture->offsetY(), -30.0f);
    set(texture, "Width", 200.0f);
    EXPECT_FLOAT_EQ(texture->offsetX(), -100.0f);
    EXPECT_FLOAT_EQ(texture->offsetY(), -30.0f);

    // The offset (0.5, 1) shifts the rect: right becomes 2 + 0.5 and bottom 3 + 1. A Y repeat of 1
    // then sets bottom to top (1) + 1 = 2.
    texture->setTextureRect(0.0f, 0.0f, 2.0f, 3.0f);
    set(texture, "TextureOffset", Float2{{0.5f, 1.0f}});
    EXPECT_FLOAT_EQ(texture->right(), 2.5f);
    EXPECT_FLOAT_EQ(texture->bottom(), 4.0f);
    set(texture, "TextureRepeatY", 1.0f);
    EXPECT_FLOAT_EQ(texture->bottom(), 2.0f);
    EXPECT_FLOAT_EQ(texture->right(), 2.5f);
}

// A font handle written into the Texture row is refused, so the texture stays null. A 3 by 2 grid
// holds 6 tiles.
TEST_F(AnimatableProperties, ResourceRowsTakeOnlyTheirKind) {
    auto* texture = attach<TextureComponent>(namedNode("n"), COMPONENT_TYPE_TEXTURE);
    testing::EntryResource font(ResourceKind::FontResource, "font");
    ResourceValue handle(font.entry.id);
    handle.bind(&font);
    set(texture, "Texture", handle);
    EXPECT_EQ(texture->texture(), nullptr);

    auto* tilemap = attach<TilemapComponent>(namedNode("m"), COMPONENT_TYPE_TILEMAP);
    set(tilemap, "TileGridSize", Int2{{3, 2}});
    EXPECT_EQ(tilemap->gridWidth(), 3);
    EXPECT_EQ(tilemap->tiles().size(), 6u);
}

// With the node at world z 4, a WorldZIndex of 10 gives layer 6. A ZIndex of 2 gives layer 2 and
// world z 4 + 2 = 6.
TEST_F(AnimatableProperties, ClickableLayerAndWorldZIndex) {
    ASSERT_EQ(registerClickableComponentFactory(), 0u);
    WorldNode* node = namedNode("c");
    node->setZIndex(4);
    auto* clickable = attach<ClickableComponent>(node, COMPONENT_TYPE_CLICKABLE);
    node->updateWorldZIndex();
    ASSERT_EQ(clickable->worldZIndex(), 4);
    set(clickable, "WorldZIndex", std::int32_t{10});
    EXPECT_EQ(clickable->layer(), 6);
    EXPECT_EQ(clickable->worldZIndex(), 10);
    set(clickable, "ZIndex", std::int32_t{2});
    EXPECT_EQ(clickable->layer(), 2);
    EXPECT_EQ(clickable->worldZIndex(), 6);
    set(clickable, "Center", Float2{{1.0f, 2.0f}});
    EXPECT_EQ(clickable->center()[1], 2.0f);
}

// The script binding's rule holds for every caller: a negative size, a side or a product of more than 2^20
// cells keeps the grid.
TEST_F(AnimatableProperties, TileGridSizeKeepsTheCellCap) {
    // A grid of exactly 2^20 cells is accepted (1024 by 1024, and 2^20 by 1), while 2048 by 1024
    // is twice that and is refused. A side over 2^20 is refused even when the product is 0.
    // Resizing keeps the tile at (2, 1). A tile outside the grid reads as -1, as in the 0 by 5 and
    // height-1 rows.
    auto* tilemap = attach<TilemapComponent>(namedNode("m"), COMPONENT_TYPE_TILEMAP);
    set(tilemap, "TileGridSize", Int2{{3, 2}});
    tilemap->setTile(2, 1, 5);
    const struct {
        Int2 size;
        std::int32_t width; // afterwards
        std::int32_t height;
        std::int16_t tile; // at (2, 1)
    } cases[] = {
        {Int2{{70000, 70000}}, 3, 2, 5},
        {Int2{{2048, 1024}}, 3, 2, 5},
        {Int2{{-1, 3}}, 3, 2, 5},
        {Int2{{3, -4}}, 3, 2, 5},
        {Int2{{(1 << 20) + 1, 0}}, 3, 2, 5},
        {Int2{{1024, 1024}}, 1024, 1024, 5},
        {Int2{{0, 5}}, 0, 5, -1},
        {Int2{{1 << 20, 1}}, 1 << 20, 1, -1},
    };
    for (const auto& row : cases) {
        set(tilemap, "TileGridSize", row.size);
        EXPECT_EQ(tilemap->gridWidth(), row.width) << row.size[0] << " x " << row.size[1];
        EXPECT_EQ(tilemap->gridHeight(), row.height) << row.size[0] << " x " << row.size[1];
        EXPECT_EQ(tilemap->tiles().size(),
                  static_cast<std::size_t>(row.width) * static_cast<std::size_t>(row.height));
        EXPECT_EQ(tilemap->tile(2, 1), row.tile) << row.size[0] << " x " << row.size[1];
    }
}

} // namespace
} // namespace dwen
