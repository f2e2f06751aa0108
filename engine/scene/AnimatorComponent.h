#pragma once

#include "base/Result.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Identifier.h"
#include "engine/scene/ObjectPoolAllocator.h"

#include <cstdint>

namespace dwen {

class PropertyAnimationInstanceBase;
class SceneAnimation;

// Plays a scene animation on its node's subtree: one bound instance per track, a clock with speed and
// looping, and the animation's events delivered to a listener's "onAnimationEvent".
class AnimatorComponent final : public Component {
    DWEN_CLASS_ALLOCATOR(AnimatorComponent)

public:
    explicit AnimatorComponent(COMPONENT_TYPE kind = COMPONENT_TYPE_ANIMATOR) : Component(kind) {}
    // Instances first, then the animation's reference.
    ~AnimatorComponent() override;

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::ANIMATOR; }
    // Binds the instances.
    zund::Result onStart() override;
    // Drops instances and animation (playing set again), then the base.
    zund::Result destroyScriptObject() override;

    // New instances (none for null), time 0, playing; bound at once when started. The old instances and
    // animation are freed once no script runs (ScriptScope).
    void setSceneAnimation(SceneAnimation* animation);
    // Wrapped into [0, duration] when looped, clamped otherwise (a time that is not finite is 0); every
    // instance evaluated there. A setter that replaces the animation or starts another walk ends this one.
    void setCurrentTime(float time);
    // Moves the clock by dt (either sign) and delivers the events passed over; a non-looped animation
    // that runs off an end stops playing. Nothing more after a track or a handler replaced the animation.
    void advance(float dt);
    // Events with from <= time < to in order, or (backwards) to < time <= from in reverse order; none
    // after a handler replaced the animation.
    void callEventHandlers(float from, float to);
    void resolveBindings();
    // Rewind: time 0 (the duration when the speed is negative), every instance reset and evaluated.
    void evaluateAll();

    SceneAnimation* sceneAnimation() const { return animation_; }
    float currentTime() const { return currentTime_; }
    // The animation's duration; 0 without one.
    float duration() const;
    const Vector<PropertyAnimationInstanceBase*>& instances() const { return instances_; }

    // Held by identity and checked at every event: a listener destroyed meanwhile is never called.
    void setEventListener(BaseScriptObject* listener);
    BaseScriptObject* eventListener() const;

    float speed = 1.0f;
    bool looped = false;
    bool playing = true;

private:
    // Track setters and event handlers run scripts that may replace the animation, rewind, set the time
    // again or destroy the animator: a walk stops when another walk or a new animation has started (or the
    // animator is gone).
    class Walk;

    void destroyInstances();
    void releaseAnimation();
    void fireEvent(BaseScriptObject* listener, float time, Identifier name);

    SceneAnimation* animation_ = nullptr;
    float currentTime_ = 0.0f;
    Vector<PropertyAnimationInstanceBase*> instances_;
    // Counts walks and replacements: a walk that sees it change has been overtaken.
    std::uint32_t generation_ = 0;
    // Counts instance sets dropped (a new animation, a clear, the script object destroyed).
    std::uint32_t replacements_ = 0;
    BaseScriptObject* listener_ = nullptr;
    std::int32_t listenerId_ = -1;
};

// Registers the animator component factory (kind 10, 128 per chunk).
zund::Result registerAnimatorComponentFactory();
// The animator pool of the registered factory (the update's live list); null when none.
const ObjectPoolAllocator<AnimatorComponent>* animatorPool();
// Update step: every running, playing animator advances by dt x its speed.
void advanceAnimators(const ObjectPoolAllocator<AnimatorComponent>* pool, float dt);

} // namespace dwen
