#pragma once

#include "base/DynamicFreeListAllocator.h"
#include "base/Result.h"
#include "engine/scene/ObjectPoolAllocator.h"
#include "engine/scene/WorldNode.h"

namespace dwen {

// The node pool and the world root, which is built in place (not from the pool) and lives as long as
// the engine. A node is in the world while it is in the root's subtree.
struct World {
    World();
    // Destroys every child of the root, then the root's script side; the pool's chunks go back last.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    zund::DynamicFreeListAllocator chunks;
    ObjectPoolAllocator<WorldNode> pool;
    WorldNode root;
};

// The framework's world, made at start-up (WorldNode's class-wide allocator then points at its pool).
extern World* g_world;
zund::Result createWorld();
void destroyWorld();

// The frame update's destruction of marked nodes: the topmost marked nodes (no marked ancestor) are
// collected from the pool's live list, each is unlinked from its parent (leaving the world when it was
// in it), and then every collected node that is still detached has its subtree destroyed.
void destroyMarkedNodes(World& world);
void destroyMarkedNodes();

} // namespace dwen
