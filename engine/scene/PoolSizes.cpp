/*
 * Holds the constant table of factory pool sizes and two read-only lookups over it. poolSizes
 * hands out the whole table with its row count for start-up, and findPoolSize finds the row for
 * one group and key, which Scene.cpp uses to size the scene and component-description factories.
 */
#include "engine/scene/PoolSizes.h"

namespace dwen {

namespace {

// The group and pool kind names stay inside the table (the engine's other files use the scoped names).
namespace pool_table {

using enum FactoryGroup;
using enum PoolKind;

// Rows are grouped by FactoryGroup, and within a group keys need not be in numeric order. The same
// key may appear in different groups (ImageResourceMetaData and ImageResource both use 1) because
// lookups match the group too. Within one group a key must be unique, since findPoolSize returns
// the first match. Example: group Component, key 8 gives MeshComponent, a growing pool with 128
// per chunk.
constexpr PoolSize kPoolSizes[] = {
    {MetaData, "ImageResourceMetaData", 1, Fixed, 512},
    {MetaData, "SoundResourceMetaData", 9, Fixed, 64},
    {Resource, "Scene", 7, Fixed, 64},
    {Resource, "SceneAnimation", 8, Fixed, 64},
    {Resource, "SpriteSheet", 5, Fixed, 256},
    {Resource, "ImageResource", 1, Fixed, 512},
    {Resource, "RenderTargetResource", 2, Fixed, 512},
    {Resource, "FontResource", 4, Fixed, 16},
    {Resource, "SpriteAnimationResource", 6, Fixed, 256},
    {Resource, "SoundResource", 9, Fixed, 256},
    {Resource, "SpriteResource", 10, Fixed, 512},
    {Resource, "RawResource", 11, Fixed, 512},
    {ComponentDescription, "TilemapComponentDescription", 3, Growing, 128},
    {ComponentDescription, "AnimatedSpriteComponentDescription", 1, Growing, 128},
    {ComponentDescription, "TextureComponentDescription", 2, Growing, 128},
    {ComponentDescription, "SpriteComponentDescription", 0, Growing, 128},
    {ComponentDescription, "ScriptComponentDescription", 7, Growing, 128},
    {ComponentDescription, "LabelComponentDescription", 4, Growing, 128},
    {ComponentDescription, "CameraComponentDescription", 9, Growing, 64},
    {ComponentDescription, "AnimatorComponentDescription", 10, Growing, 256},
    {ComponentDescription, "SoundComponentDescription", 11, Growing, 1024},
    {ComponentDescription, "SoundListenerComponentDescription", 12, Fixed, 64},
    {ComponentDescription, "ClickableComponentDescription", 13, Growing, 128},
    {ComponentDescription, "MeshComponentDescription", 8, Growing, 128},
    {Component, "TilemapComponent", 3, Growing, 128},
    {Component, "AnimatedSpriteComponent", 1, Growing, 128},
    {Component, "TextureComponent", 2, Growing, 128},
    {Component, "SpriteComponent", 0, Growing, 128},
    {Component, "ScriptComponent", 7, Growing, 128},
    {Component, "LabelComponent", 4, Growing, 128},
    {Component, "MeshComponent", 8, Growing, 128},
    {Component, "CameraComponent", 9, Growing, 64},
    {Component, "AnimatorComponent", 10, Growing, 128},
    {Component, "SoundComponent", 11, Growing, 128},
    {Component, "SoundListenerComponent", 12, Growing, 64},
    {Component, "ClickableComponent", 13, Growing, 128},
};

} // namespace pool_table

using pool_table::kPoolSizes;

} // namespace

// The count comes from the array's own size, so adding a row needs no other change.
const PoolSize* poolSizes(std::size_t* count) {
    *count = sizeof kPoolSizes / sizeof kPoolSizes[0];
    return kPoolSizes;
}

// A linear scan over every row. When nothing matches it returns null, and callers fall back to
// their own default capacity.
const PoolSize* findPoolSize(FactoryGroup group, std::int32_t key) {
    for (const PoolSize& row : kPoolSizes) {
        if (row.group == group && row.key == key) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace dwen
