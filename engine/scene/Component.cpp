#include "engine/scene/Component.h"

#include "engine/scene/HookGuard.h"
#include "engine/scene/ScriptScope.h"
#include "engine/scene/WorldNode.h"

namespace dwen {

zund::Result Component::onAttach(WorldNode* node) {
    if (luaValue().type() == LuaValue::Table) {
        luaValue().setField("worldNode", node->luaValue());
    }
    return 0;
}

bool Component::belongsInWorld() const {
    return node_ != nullptr && node_->admitsToWorld() && !isBeingDestroyed();
}

void settleComponent(Component* component) {
    // Every hook may move, detach or destroy the component: each step is decided from where it is after
    // the previous one. A stop may be followed by a start (its stop hook attached it in the world); a start
    // is the last step, as the start hook runs while the component is not started.
    const ScriptScope scope;
    while (!component->isInHook()) {
        const bool wanted = component->belongsInWorld();
        if (wanted == component->isInWorld()) {
            return;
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
        // A failing start leaves it attached and not started.
        if (zund::IsFailure(result) || component->isInHook() || component->isInWorld() ||
            !component->belongsInWorld()) {
            return;
        }
        component->setStarted(true);
        if (zund::IsFailure(component->onStart())) {
            component->setStarted(false);
        }
        return;
    }
}

void stopComponent(Component* component) {
    if (!component->isInWorld() || component->isInHook()) {
        return;
    }
    // Not started while its stop runs, so nothing the hook does starts it again or lists it anew.
    component->setStarted(false);
    const HookGuard<Component> guard(*component);
    component->stop();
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
