#include "engine/scene/Component.h"

#include "engine/scene/ScriptScope.h"
#include "engine/scene/WorldNode.h"

namespace dwen {

zund::Result Component::onAttach(WorldNode* node) {
    if (luaValue().type() == LuaValue::Table) {
        luaValue().setField("worldNode", node->luaValue());
    }
    return 0;
}

zund::Result Component::start() {
    WorldNode* const node = node_;
    const zund::Result result = BaseScriptObject::start();
    if (zund::IsFailure(result) || node_ != node || (flags_ & (kStarted | kDestroyed)) != 0) {
        return result;
    }
    return onStart();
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
