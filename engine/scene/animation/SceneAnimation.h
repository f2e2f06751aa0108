#pragma once

#include "base/Result.h"
#include "engine/resources/Resource.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Identifier.h"
#include "engine/scene/animation/PropertyAnimation.h"

namespace dwen {

// An animation file: a duration, tracks that animate properties of a node tree and named events. Loaded
// on a worker, its resource keys resolved on the main thread, then read-only for every animator.
class SceneAnimation final : public Resource {
    DWEN_CLASS_ALLOCATOR(SceneAnimation)

public:
    struct Event {
        float time = 0.0f;
        Identifier name;
    };

    ~SceneAnimation() override { SceneAnimation::unload(); }

    // A failing load keeps the tracks and events read before the failure (unload drops them).
    zund::Result loadFromMemory(const void* bytes, std::uint32_t size) override;
    // Resolves every track's resources in order; the first failure is returned at once.
    zund::Result finishLoad() override;
    // Destroys the tracks and empties both lists; the duration stays until the next load.
    zund::Result unload() override;

    float duration() const { return duration_; }
    const Vector<PropertyAnimationBase*>& tracks() const { return tracks_; }
    const Vector<Event>& events() const { return events_; }

private:
    float duration_ = 0.0f;
    Vector<PropertyAnimationBase*> tracks_;
    Vector<Event> events_;
};

// The scene-animation resource kind (8), a fixed pool.
zund::Result registerSceneAnimationFactory();

} // namespace dwen
