/*
 * Registers a pooled component factory for each of five visual component kinds in the global
 * component factory registry, and gives access to the pool of the animated-sprite factory.
 * registerVisualComponentFactories needs g_componentFactoryRegistry to exist already. It registers
 * the kinds in a fixed order and stops at the first kind that fails, so the kinds before it stay
 * registered. animatedSpritePool looks the kind up in the registry again and casts the factory
 * down to reach its typed pool.
 */
#include "engine/scene/VisualComponentFactories.h"

#include "engine/scene/AnimatedSpriteComponent.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/MeshComponent.h"
#include "engine/scene/PoolSizes.h"
#include "engine/scene/SpriteComponent.h"
#include "engine/scene/TextureComponent.h"
#include "engine/scene/TilemapComponent.h"

namespace dwen {

namespace {

template <class T> zund::Result registerKind(COMPONENT_TYPE kind) {
    const PoolSize* size = findPoolSize(FactoryGroup::Component, kind);
    // The capacity comes from the pool-size table for this kind; a kind missing from the table
    // gets 128.
    auto* factory = newFactory<ComponentFactory<T>>(kind, zund::GlobalOrDefaultAllocator(),
                                                    size != nullptr ? size->capacity : 128u);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_componentFactoryRegistry->registerFactory(factory);
}

} // namespace

zund::Result registerVisualComponentFactories() {
    // Without a registry nothing is registered, and the caller gets the out-of-memory result.
    if (g_componentFactoryRegistry == nullptr) {
        return zund::kResultOutOfMemory;
    }
    zund::Result result = registerKind<TilemapComponent>(COMPONENT_TYPE_TILEMAP);
    if (zund::IsSuccess(result)) {
        result = registerKind<AnimatedSpriteComponent>(COMPONENT_TYPE_ANIMATED_SPRITE);
    }
    if (zund::IsSuccess(result)) {
        result = registerKind<TextureComponent>(COMPONENT_TYPE_TEXTURE);
    }
    if (zund::IsSuccess(result)) {
        result = registerKind<SpriteComponent>(COMPONENT_TYPE_SPRITE);
    }
    if (zund::IsSuccess(result)) {
        result = registerKind<MeshComponent>(COMPONENT_TYPE_MESH);
    }
    return result;
}

const ObjectPoolAllocator<AnimatedSpriteComponent>* animatedSpritePool() {
    if (g_componentFactoryRegistry == nullptr) {
        return nullptr;
    }
    auto* factory = g_componentFactoryRegistry->find(COMPONENT_TYPE_ANIMATED_SPRITE);
    if (factory == nullptr) {
        return nullptr;
    }
    // The cast gives null when the factory under this kind is not an animated-sprite
    // ComponentFactory, so the caller gets null instead of a pool of the wrong type.
    auto* typed = dynamic_cast<ComponentFactory<AnimatedSpriteComponent>*>(factory);
    return typed != nullptr ? &typed->pool() : nullptr;
}

} // namespace dwen
