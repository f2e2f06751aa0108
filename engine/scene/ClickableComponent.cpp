/*
 * Keeps a clickable component in the global clickable world while it is started, and answers hit
 * and category tests for it. Its world z index is the node's plus its layer, and a change while in
 * the world marks the world dirty. Hit tests take a world point into the node's space and check a
 * box or a circle around the centre. The click listener is held by script-object id, or by pointer
 * only until the listener gets an id.
 */
#include "engine/scene/ClickableComponent.h"

#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/scene/ClickableWorld.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/PoolSizes.h"
#include "engine/scene/WorldNode.h"

#include <cmath>

namespace dwen {

ClickableComponent::~ClickableComponent() {
    // Stop also does this; here it covers a component destroyed while still listed.
    if (g_clickableWorld != nullptr) {
        g_clickableWorld->remove(this);
    }
}

zund::Result ClickableComponent::onStart() {
    // The z index is brought up to date before the add and sort, so the sort sees the current
    // value.
    updateWorldZIndex();
    if (g_clickableWorld != nullptr) {
        g_clickableWorld->add(this);
        g_clickableWorld->sort();
    }
    return 0;
}

zund::Result ClickableComponent::stop() {
    if (g_clickableWorld != nullptr) {
        g_clickableWorld->remove(this);
    }
    return Component::stop();
}

void ClickableComponent::updateWorldZIndex() {
    // Wraps like the 32-bit arithmetic it stands for.
    const std::int32_t base = node() != nullptr ? node()->worldZIndex() : 0;
    // Example: a node z index of 2147483647 with layer 1 gives -2147483648.
    worldZIndex_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(layer_));
    if (isInWorld() && g_clickableWorld != nullptr) {
        g_clickableWorld->markDirty();
    }
}

bool ClickableComponent::hitTest(float worldX, float worldY) const {
    float x = worldX;
    float y = worldY;
    if (node() != nullptr) {
        node()->worldToLocal(&x, &y);
    }
    const float dx = x - center_[0];
    const float dy = y - center_[1];
    switch (shape_) {
    case kShapeBox:
        // The box size is its full width and height, and points on the edges count as inside. For
        // the circle, size_[0] is the radius.
        return std::fabs(dx) <= size_[0] * 0.5f && std::fabs(dy) <= size_[1] * 0.5f;
    case kShapeCircle:
        return std::sqrt(dx * dx + dy * dy) <= size_[0];
    default:
        return false;
    }
}

bool ClickableComponent::inCategories(std::uint32_t mask) const {
    // A component without a node counts as category 0.
    const std::int32_t category = node() != nullptr ? node()->category() : 0;
    return category >= 0 && category < 32 && (mask & (1u << category)) != 0;
}

void ClickableComponent::setClickListener(BaseScriptObject* listener) {
    listenerId_ = listener != nullptr ? listener->objectId() : -1;
    unboundListener_ = listener != nullptr && listenerId_ < 0 ? listener : nullptr;
}

BaseScriptObject* ClickableComponent::clickListener() const {
    if (g_scriptObjectRegistry == nullptr) {
        return nullptr;
    }
    if (listenerId_ < 0 && unboundListener_ != nullptr) {
        // The pointer is checked against the live-object set first, so a listener destroyed
        // meanwhile is forgotten instead of returned.
        if (!g_scriptObjectRegistry->isLive(unboundListener_)) {
            unboundListener_ = nullptr;
            return nullptr;
        }
        if (unboundListener_->objectId() < 0) {
            return unboundListener_;
        }
        // Once the object has an id, lookups go through the id from then on.
        listenerId_ = unboundListener_->objectId();
        unboundListener_ = nullptr;
    }
    return listenerId_ >= 0 ? g_scriptObjectRegistry->findById(listenerId_) : nullptr;
}

zund::Result registerClickableComponentFactory() {
    if (g_componentFactoryRegistry == nullptr) {
        return zund::kResultOutOfMemory;
    }
    const PoolSize* size = findPoolSize(FactoryGroup::Component, COMPONENT_TYPE_CLICKABLE);
    auto* factory = newFactory<ComponentFactory<ClickableComponent>>(
        COMPONENT_TYPE_CLICKABLE, zund::GlobalOrDefaultAllocator(), size != nullptr ? size->capacity : 128u);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_componentFactoryRegistry->registerFactory(factory);
}

} // namespace dwen
