#include "engine/scene/AnimatorComponent.h"

#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/PoolSizes.h"
#include "engine/scene/ScriptScope.h"
#include "engine/scene/WorldNode.h"
#include "engine/scene/animation/AnimatablePropertyRegistry.h"
#include "engine/scene/animation/SceneAnimation.h"

#include <cmath>
#include <limits>

namespace dwen {

namespace {

constexpr float kLargest = std::numeric_limits<float>::max();
// Whole cycles of events one advance delivers; beyond that a single cycle stands for all of them, so a
// huge step cannot hold the frame.
constexpr std::int32_t kMaxEventCycles = 8;

void freeInstance(void* instance) {
    destroyPropertyAnimationInstance(static_cast<PropertyAnimationInstanceBase*>(instance));
}

void releaseSceneAnimation(void* animation) {
    Resource::release(static_cast<SceneAnimation*>(animation));
}

} // namespace

// One pass that runs scripts (track setters, event handlers), on the stack. Its scope keeps the animator,
// and the instances and animation a script replaces, in memory until the outermost such call returns.
class AnimatorComponent::Walk {
public:
    explicit Walk(AnimatorComponent& animator) : animator_(animator), generation_(++animator.generation_) {}
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // Another walk or a new set of instances (a new animation, a clear, the animator destroyed) started.
    bool overtaken() const { return animator_.generation_ != generation_; }

private:
    const ScriptScope scope_;
    const AnimatorComponent& animator_;
    const std::uint32_t generation_;
};

AnimatorComponent::~AnimatorComponent() {
    destroyInstances();
    releaseAnimation();
}

zund::Result AnimatorComponent::onStart() {
    resolveBindings();
    return 0;
}

zund::Result AnimatorComponent::destroyScriptObject() {
    destroyInstances();
    releaseAnimation();
    playing = true;
    return Component::destroyScriptObject();
}

// A walk may still be inside an instance or a track: both are freed once no script runs. Instances point
// into their animation's tracks, and go first.
void AnimatorComponent::destroyInstances() {
    ++generation_;
    ++replacements_;
    for (PropertyAnimationInstanceBase* instance : instances_) {
        freeAfterScripts(freeInstance, instance);
    }
    instances_.clear();
}

void AnimatorComponent::releaseAnimation() {
    if (animation_ != nullptr) {
        freeAfterScripts(releaseSceneAnimation, animation_);
    }
    animation_ = nullptr;
}

float AnimatorComponent::duration() const {
    return animation_ != nullptr ? animation_->duration() : 0.0f;
}

void AnimatorComponent::setSceneAnimation(SceneAnimation* animation) {
    // Instances point into the old animation's tracks: they go before its reference does.
    destroyInstances();
    playing = true;
    if (animation != animation_) {
        Resource::addRef(animation);
        releaseAnimation();
        animation_ = animation;
    }
    currentTime_ = 0.0f;
    if (animation_ == nullptr) {
        return;
    }
    instances_.reserve(animation_->tracks().size());
    for (PropertyAnimationBase* track : animation_->tracks()) {
        if (PropertyAnimationInstanceBase* instance = track->createInstance()) {
            instances_.push_back(instance);
        }
    }
    if ((flags() & kStarted) != 0) {
        resolveBindings();
    }
}

void AnimatorComponent::setCurrentTime(float time) {
    if (animation_ == nullptr) {
        return;
    }
    const float d = animation_->duration();
    if (!std::isfinite(time)) {
        time = 0.0f;
    }
    if (looped) {
        if (!(d > 0.0f)) {
            // Nothing to wrap into.
            time = 0.0f;
        } else if (time > d) {
            // The remainder of repeated subtraction, where a whole multiple lands on the end.
            time = std::fmod(time, d);
            if (time == 0.0f) {
                time = d;
            }
        } else if (time < 0.0f) {
            time = std::fmod(time, d);
            if (time < 0.0f) {
                time += d;
            }
        }
    } else {
        time = std::max(std::min(time, d), 0.0f);
    }
    currentTime_ = time;
    const Walk walk(*this);
    for (std::size_t i = 0; i < instances_.size() && !walk.overtaken(); ++i) {
        instances_[i]->evaluate(time);
    }
}

void AnimatorComponent::advance(float dt) {
    if (animation_ == nullptr) {
        return;
    }
    const float d = animation_->duration();
    const float from = currentTime_;
    const float to = from + dt;
    const Walk walk(*this);
    // A track or an event handler may chain to another animation (or clear it), which then starts at time
    // 0, playing, or destroy the animator: nothing more of this advance happens then.
    const std::uint32_t replacements = replacements_;
    setCurrentTime(to);
    if (replacements != replacements_) {
        return;
    }
    const auto deliver = [&](float a, float b) {
        callEventHandlers(a, b);
        return replacements == replacements_;
    };
    if (!looped) {
        if ((dt > 0.0f && to > d) || (dt < 0.0f && to < 0.0f)) {
            playing = false;
        }
        if (eventListener() != nullptr) {
            deliver(from, to);
        }
        return;
    }
    if (eventListener() == nullptr || !(d > 0.0f)) {
        return;
    }
    if (to > d) {
        if (!deliver(from, kLargest)) {
            return;
        }
        float t = to - d;
        for (std::int32_t cycle = 0; t > d; ++cycle) {
            if (cycle == kMaxEventCycles) {
                t = std::fmod(t, d);
                break;
            }
            if (!deliver(-kLargest, kLargest)) {
                return;
            }
            t -= d;
        }
        deliver(-kLargest, t);
    } else if (to < 0.0f) {
        if (!deliver(from, -kLargest)) {
            return;
        }
        float t = to + d;
        for (std::int32_t cycle = 0; t < 0.0f; ++cycle) {
            if (cycle == kMaxEventCycles) {
                t = std::fmod(t, d) + d;
                break;
            }
            if (!deliver(kLargest, -kLargest)) {
                return;
            }
            t += d;
        }
        deliver(kLargest, t);
    } else {
        deliver(from, to);
    }
}

void AnimatorComponent::callEventHandlers(float from, float to) {
    if (animation_ == nullptr || eventListener() == nullptr) {
        return;
    }
    // A handler may replace the animation (or destroy the animator): no more of its events are delivered,
    // and the walk's scope keeps the event list in memory until then.
    const Walk walk(*this);
    const std::uint32_t replacements = replacements_;
    const auto& events = animation_->events();
    const std::size_t count = events.size();
    if (from < to) {
        for (std::size_t i = 0; i < count && replacements == replacements_; ++i) {
            const SceneAnimation::Event& event = events[i];
            if (from <= event.time && event.time < to) {
                if (BaseScriptObject* listener = eventListener()) {
                    fireEvent(listener, event.time, event.name);
                }
            }
        }
    } else {
        for (std::size_t i = count; i-- > 0 && replacements == replacements_;) {
            const SceneAnimation::Event& event = events[i];
            if (to < event.time && event.time <= from) {
                if (BaseScriptObject* listener = eventListener()) {
                    fireEvent(listener, event.time, event.name);
                }
            }
        }
    }
}

namespace {

struct EventArguments {
    const char* name;
    float time;
    float now;
};

int pushEventArguments(lua_State* state, const void* context) {
    const auto* event = static_cast<const EventArguments*>(context);
    lua_pushstring(state, event->name);
    lua_pushnumber(state, static_cast<lua_Number>(event->time));
    lua_pushnumber(state, static_cast<lua_Number>(event->now));
    return 3;
}

} // namespace

void AnimatorComponent::fireEvent(BaseScriptObject* listener, float time, Identifier name) {
    // Look-up and handler in one protected call: an error in either is dropped.
    const EventArguments event{name.getString(), time, currentTime_};
    listener->luaValue().callOwnFunction("onAnimationEvent", pushEventArguments, &event);
}

void AnimatorComponent::resolveBindings() {
    if (g_animatablePropertyRegistry == nullptr) {
        return;
    }
    for (PropertyAnimationInstanceBase* instance : instances_) {
        instance->bind(*g_animatablePropertyRegistry, node());
    }
}

void AnimatorComponent::evaluateAll() {
    currentTime_ = speed < 0.0f ? duration() : 0.0f;
    const float time = currentTime_;
    const Walk walk(*this);
    for (std::size_t i = 0; i < instances_.size() && !walk.overtaken(); ++i) {
        instances_[i]->reset();
        instances_[i]->evaluate(time);
    }
}

void AnimatorComponent::setEventListener(BaseScriptObject* listener) {
    listener_ = listener;
    listenerId_ = listener != nullptr ? listener->objectId() : -1;
}

BaseScriptObject* AnimatorComponent::eventListener() const {
    if (listener_ == nullptr || g_scriptObjectRegistry == nullptr) {
        return nullptr;
    }
    // An id names one object for good; an object without one is at least still alive.
    if (listenerId_ >= 0) {
        return g_scriptObjectRegistry->findById(listenerId_) == listener_ ? listener_ : nullptr;
    }
    return g_scriptObjectRegistry->isLive(listener_) ? listener_ : nullptr;
}

zund::Result registerAnimatorComponentFactory() {
    if (g_componentFactoryRegistry == nullptr) {
        return zund::kResultOutOfMemory;
    }
    const PoolSize* size = findPoolSize(FactoryGroup::Component, COMPONENT_TYPE_ANIMATOR);
    auto* factory = newFactory<ComponentFactory<AnimatorComponent>>(
        COMPONENT_TYPE_ANIMATOR, zund::GlobalOrDefaultAllocator(), size != nullptr ? size->capacity : 128u);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_componentFactoryRegistry->registerFactory(factory);
}

const ObjectPoolAllocator<AnimatorComponent>* animatorPool() {
    if (g_componentFactoryRegistry == nullptr) {
        return nullptr;
    }
    auto* typed = dynamic_cast<ComponentFactory<AnimatorComponent>*>(
        g_componentFactoryRegistry->find(COMPONENT_TYPE_ANIMATOR));
    return typed != nullptr ? &typed->pool() : nullptr;
}

void advanceAnimators(const ObjectPoolAllocator<AnimatorComponent>* pool, float dt) {
    if (pool == nullptr) {
        return;
    }
    // The successor is read first: event handlers may make animators, which join at the head. One they
    // destroy stays in memory (and on the list) until the scope ends; it no longer runs.
    const ScriptScope scope;
    for (AnimatorComponent* animator = pool->liveHead(); animator != nullptr;) {
        AnimatorComponent* next = ObjectPoolAllocator<AnimatorComponent>::nextLive(animator);
        if (animator->isRunning() && animator->playing) {
            animator->advance(dt * animator->speed);
        }
        animator = next;
    }
}

} // namespace dwen
