#include "engine/scene/AnimatorComponent.h"

#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/PoolSizes.h"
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

// Instances point into their animation's tracks: they go first.
void freeRetiredLists(Vector<PropertyAnimationInstanceBase*>& instances, Vector<SceneAnimation*>& animations) {
    for (PropertyAnimationInstanceBase* instance : instances) {
        destroyPropertyAnimationInstance(instance);
    }
    instances.clear();
    for (SceneAnimation* animation : animations) {
        Resource::release(animation);
    }
    animations.clear();
}

} // namespace

// One pass that runs scripts (track setters, event handlers), on the stack. The outermost frees what was
// retired meanwhile; an animator destroyed by such a script detaches its walks and leaves that to them.
class AnimatorComponent::Walk {
public:
    explicit Walk(AnimatorComponent& animator)
        : animator_(&animator), outer_(animator.innermostWalk_), generation_(++animator.generation_) {
        animator.innermostWalk_ = this;
    }
    ~Walk() {
        if (animator_ == nullptr) {
            freeRetiredLists(orphanInstances_, orphanAnimations_);
            return;
        }
        animator_->innermostWalk_ = outer_;
        if (outer_ == nullptr) {
            animator_->freeRetired();
        }
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    bool destroyed() const { return animator_ == nullptr; }
    bool overtaken() const { return animator_ == nullptr || animator_->generation_ != generation_; }

private:
    friend class AnimatorComponent;

    AnimatorComponent* animator_;
    Walk* const outer_;
    const std::uint32_t generation_;
    // Given by a destroyed animator to its outermost walk.
    Vector<PropertyAnimationInstanceBase*> orphanInstances_;
    Vector<SceneAnimation*> orphanAnimations_;
};

AnimatorComponent::~AnimatorComponent() {
    destroyInstances();
    releaseAnimation();
    if (innermostWalk_ != nullptr) {
        Walk* outermost = innermostWalk_;
        for (Walk* walk = innermostWalk_; walk != nullptr; walk = walk->outer_) {
            walk->animator_ = nullptr;
            outermost = walk;
        }
        outermost->orphanInstances_.swap(retiredInstances_);
        outermost->orphanAnimations_.swap(retiredAnimations_);
        innermostWalk_ = nullptr;
    }
    freeRetired();
}

zund::Result AnimatorComponent::start() {
    const zund::Result result = Component::start();
    if (zund::IsFailure(result)) {
        return result;
    }
    resolveBindings();
    return result;
}

zund::Result AnimatorComponent::destroyScriptObject() {
    destroyInstances();
    releaseAnimation();
    playing = true;
    return Component::destroyScriptObject();
}

void AnimatorComponent::destroyInstances() {
    ++generation_;
    ++replacements_;
    if (innermostWalk_ != nullptr) {
        retiredInstances_.insert(retiredInstances_.end(), instances_.begin(), instances_.end());
    } else {
        for (PropertyAnimationInstanceBase* instance : instances_) {
            destroyPropertyAnimationInstance(instance);
        }
    }
    instances_.clear();
}

void AnimatorComponent::releaseAnimation() {
    // A walk may still be inside one of its tracks.
    if (innermostWalk_ != nullptr && animation_ != nullptr) {
        retiredAnimations_.push_back(animation_);
    } else {
        Resource::release(animation_);
    }
    animation_ = nullptr;
}

void AnimatorComponent::freeRetired() {
    freeRetiredLists(retiredInstances_, retiredAnimations_);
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
    const std::uint32_t replacements = replacements_;
    setCurrentTime(to);
    // A track may have destroyed the animator, or chained to another animation (or cleared it), which then
    // starts at time 0, playing.
    if (walk.destroyed() || replacements != replacements_) {
        return;
    }
    // False once a handler has destroyed the animator.
    const auto deliver = [&](float a, float b) {
        callEventHandlers(a, b);
        return !walk.destroyed();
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
    // A handler may replace the animation: the event list stays alive until the walk ends. It may also
    // destroy the animator: then nothing of it is read again.
    SceneAnimation* animation = animation_;
    Resource::addRef(animation);
    const Walk walk(*this);
    const auto& events = animation->events();
    const std::size_t count = events.size();
    if (from < to) {
        for (std::size_t i = 0; i < count && !walk.destroyed(); ++i) {
            const SceneAnimation::Event& event = events[i];
            if (from <= event.time && event.time < to) {
                if (BaseScriptObject* listener = eventListener()) {
                    fireEvent(listener, event.time, event.name);
                }
            }
        }
    } else {
        for (std::size_t i = count; i-- > 0 && !walk.destroyed();) {
            const SceneAnimation::Event& event = events[i];
            if (to < event.time && event.time <= from) {
                if (BaseScriptObject* listener = eventListener()) {
                    fireEvent(listener, event.time, event.name);
                }
            }
        }
    }
    Resource::release(animation);
}

void AnimatorComponent::fireEvent(BaseScriptObject* listener, float time, Identifier name) {
    const LuaValue& table = listener->luaValue();
    if (table.type() != LuaValue::Table) {
        return;
    }
    const LuaValue handler = table.getField("onAnimationEvent");
    if (handler.type() != LuaValue::Function) {
        return;
    }
    lua_State* state = handler.state();
    lua_rawgeti(state, LUA_REGISTRYINDEX, lua::tracebackHandlerRef);
    const int messageHandler = lua_gettop(state);
    handler.push(state);
    table.push(state);
    lua_pushstring(state, name.getString());
    lua_pushnumber(state, static_cast<lua_Number>(time));
    lua_pushnumber(state, static_cast<lua_Number>(currentTime_));
    if (lua_pcall(state, 4, 0, messageHandler) != 0) {
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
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
    // The successor is read first: event handlers may make animators, which join at the head.
    for (AnimatorComponent* animator = pool->liveHead(); animator != nullptr;) {
        AnimatorComponent* next = ObjectPoolAllocator<AnimatorComponent>::nextLive(animator);
        if (animator->isRunning() && animator->playing) {
            animator->advance(dt * animator->speed);
        }
        animator = next;
    }
}

} // namespace dwen
