#pragma once

#include "base/Result.h"
#include "engine/resources/Resource.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/SceneDescription.h"

#include <cstdint>

namespace dwen {

class WorldNode;

// A scene file parsed once into a flat pre-order list of descriptions (a node, its components, then its
// children's subtrees), resolved when loading finishes and instantiated any number of times.
class Scene final : public Resource {
    DWEN_CLASS_ALLOCATOR(Scene)

public:
    ~Scene() override { Scene::unload(); }

    // Worker thread: parses the file. A failure leaves no description behind.
    zund::Result loadFromMemory(const void* bytes, std::uint32_t size) override;
    // Main thread: resolves links and resources; on success the id map is dropped.
    zund::Result finishLoad() override;
    zund::Result unload() override;

    // A new detached tree (null for an empty scene). A failure destroys what it made.
    zund::Result instantiate(WorldNode** root);

    const Vector<BaseScriptObjectDescription*>& descriptions() const { return descriptions_; }

private:
    zund::Result parseNode(json::ValueRef object, std::int32_t parentIndex, std::int32_t depth);
    zund::Result parseComponent(json::ValueRef object, std::int32_t parentIndex);
    void destroyDescriptions();

    Vector<BaseScriptObjectDescription*> descriptions_;
    SceneIdMap ids_;
};

// The scene resource kind (7).
zund::Result registerSceneFactory();
// The component-description factories of the kinds that have a description class.
zund::Result registerComponentDescriptionFactories();

// The framework's pool of node descriptions (growing, 1024 per chunk): WorldNodeDescription's class-wide
// allocator points at it until it is destroyed. Without it node descriptions come from the global
// allocator. Destroy it only once no node description is left.
zund::Result createNodeDescriptionPool();
void destroyNodeDescriptionPool();

} // namespace dwen
