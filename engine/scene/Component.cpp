#include "engine/scene/Component.h"

#include "engine/scene/HookGuard.h"
#include "engine/scene/ScriptScope.h"
#include "engine/scene/WorldNode.h"

namespace dwen {

// A class's "__newindex" sees the store; an error it raises is dropped like a hook's.
zund::Result Component::onAttach(WorldNode* node) {
    luaValue().setFieldProtected("worldNode", node->luaValue());
    return 0;
}

bool Component::belongsInWorld() const {
    return node_ != nullptr && node_->admitsToWorld() && !isBeingDestroyed();
}

// The stop hook with the kind's steps, under its guard; the started bit is cleared first, so nothing the
// hook does starts the component again or lists it anew.
void runStop(Component* component) {
    component->setStarted(false);
    const HookGuard<Component> guard(*component);
    component->stop();
}

void settleComponent(Component* component) {
    // Every hook may move, detach or destroy the component: each step is decided from where it is after
    // the previous one. A start whose hook ran is paired with one stop whatever that hook did: when the
    // component may not be started as its start hook returns, its stop runs at once, and what that stop
    // does is settled in turn.
    const ScriptScope scope;
    while (!component->isInHook()) {
        const bool wanted = component->belongsInWorld();
        if (wanted == component->isInWorld()) {
            break;
        }
        if (!wanted) {
            stopComponent(component);
            continue;
        }
        zund::Result result = 0;
        {
            const HookGuard<Component> guard(*component);
            result = component->start();
        }
        // A failing start leaves it attached and not started, owing no stop.
        if (zund::IsFailure(result)) {
            break;
        }
        if (!component->belongsInWorld()) {
            runStop(component);
            continue;
        }
        component->setStarted(true);
        // A kind that cannot start is stopped and left attached, not started, until the next settle.
        if (zund::IsFailure(component->onStart())) {
            runStop(component);
        }
        break;
    }
    // A removal to be destroyed that one of its own hooks asked for ends once no hook of it runs.
    if (!component->isInHook() && (component->flags() & Component::kDestroying) != 0 &&
        component->node() == nullptr) {
        destroyComponent(component);
    }
}

void stopComponent(Component* component) {
    if (!component->isInWorld() || component->isInHook()) {
        return;
    }
    runStop(component);
}

// The one place the enabled and node-active bits change: a change of their conjunction is reported.
void Component::setFlag(std::uint32_t flag, bool on) {
    const bool wasActive = isActive();
    if (on) {
        flags_ |= flag;
    } else {
        flags_ &= ~flag;
    }
    const bool active = isActive();
    if (active != wasActive) {
        onActiveChanged(active);
    }
}

void Component::enable() {
    setFlag(kEnabled, true);
}

void Component::disable() {
    setFlag(kEnabled, false);
}

void Component::setEnabled(bool enabled) {
    if (enabled) {
        enable();
    } else {
        disable();
    }
    updateWorldZIndex();
}

void Component::setNodeActive(bool active) {
    setFlag(kNodeActive, active);
}

void destroyComponent(Component* component) {
    if (component->isDestroyed() || zund::IsFailure(component->destroyScriptObject())) {
        return;
    }
    component->flags_ |= Component::kDestroyed;
    freeAfterScripts([](void* object) { delete static_cast<Component*>(object); }, component);
}

} // namespace dwen
