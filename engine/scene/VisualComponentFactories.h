#pragma once

#include "base/Result.h"
#include "engine/scene/ObjectPoolAllocator.h"

namespace dwen {

class AnimatedSpriteComponent;

// Registers the component factories of the sprite (0), animated sprite (1), texture (2), tilemap (3) and
// mesh (8) kinds with their chunk sizes. The first failure is returned.
zund::Result registerVisualComponentFactories();

// The animated-sprite pool of the registered factory (the update's live list); null when none.
const ObjectPoolAllocator<AnimatedSpriteComponent>* animatedSpritePool();

} // namespace dwen
