#include "engine/scene/World.h"

#include "engine/scene/PoolSizes.h"

#include <cstddef>
#include <new>

namespace dwen {

World* g_world = nullptr;

World::World() : pool(&chunks) {}

World::~World() {
    root.destroyChildren();
    root.destroyScriptObject();
    if (WorldNode::s_allocator == &pool) {
        WorldNode::s_allocator = nullptr;
    }
}

zund::Result createWorld() {
    void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(World), alignof(World), 0);
    if (block == nullptr) {
        return zund::kResultOutOfMemory;
    }
    g_world = new (block) World();
    // A pool that cannot be set up fails the start instead of failing every later node.
    const zund::Result pool = g_world->chunks.Initialize(
        zund::GlobalOrDefaultAllocator(), ObjectPoolAllocator<WorldNode>::kElementSize, kWorldNodesPerChunk);
    if (zund::IsFailure(pool)) {
        destroyWorld();
        return pool;
    }
    WorldNode::s_allocator = &g_world->pool;
    WorldNode& root = g_world->root;
    root.createScriptObject();
    root.setName(g_identifierTable != nullptr ? g_identifierTable->intern("World Root") : s_emptyIdentifier);
    root.setLocalMatrix(zund::kIdentityAffine);
    root.decomposeLocalMatrix();
    root.invalidateWorldTransform();
    root.enterWorld();
    return 0;
}

void destroyWorld() {
    if (g_world == nullptr) {
        return;
    }
    zund::DestroyAndFree(g_world, zund::GlobalOrDefaultAllocator());
    g_world = nullptr;
}

namespace {

// The root is never destroyed, so a mark on it does not hide the marks below it.
bool hasMarkedAncestor(const WorldNode* node, const WorldNode* root) {
    for (const WorldNode* walk = node->parent(); walk != nullptr && walk != root; walk = walk->parent()) {
        if (walk->isMarkedDestroyed()) {
            return true;
        }
    }
    return false;
}

} // namespace

void destroyMarkedNodes(World& world) {
    // Freeing while walking the live list could free the successor just read, so collect first. Topmost
    // means no marked ancestor at all: a node added under a marked one later is destroyed with it.
    Vector<WorldNode*> topmost;
    for (WorldNode* node = world.pool.liveHead(); node != nullptr; node = ObjectPoolAllocator<WorldNode>::nextLive(node)) {
        if (node->isMarkedDestroyed() && !hasMarkedAncestor(node, &world.root)) {
            topmost.push_back(node);
        }
    }
    if (topmost.empty()) {
        return;
    }
    for (WorldNode* node : topmost) {
        if (node->parent() != nullptr) {
            node->parent()->removeChild(node);
        } else if (node->isInWorld()) {
            node->leaveWorld();
        }
    }
    // Stop hooks ran above and may have linked a collected node somewhere again (even under another
    // collected node): such a node is left to its new parent and stays marked for the next frame. The
    // detached ones are disjoint subtrees, and destroying them runs no script.
    std::size_t detached = 0;
    for (WorldNode* node : topmost) {
        if (node->parent() == nullptr) {
            topmost[detached++] = node;
        }
    }
    for (std::size_t i = 0; i < detached; ++i) {
        destroyWorldNodeTree(topmost[i]);
    }
}

void destroyMarkedNodes() {
    if (g_world != nullptr) {
        destroyMarkedNodes(*g_world);
    }
}

} // namespace dwen
