#pragma once

#include "base/Result.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/Component.h"

#include <cstdint>

namespace dwen {

// A box or circle area on a node that the pointer and the script raycasts test. Started clickables are in
// the clickable world's list.
class ClickableComponent final : public Component {
    DWEN_CLASS_ALLOCATOR(ClickableComponent)

public:
    static constexpr std::int32_t kShapeBox = 0;
    static constexpr std::int32_t kShapeCircle = 1;

    explicit ClickableComponent(COMPONENT_TYPE kind = COMPONENT_TYPE_CLICKABLE) : Component(kind) {}
    // Leaves the clickable world (and its pressed record) when still listed.
    ~ClickableComponent() override;

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::CLICKABLE; }
    // The world z-index, then the sorted list.
    zund::Result onStart() override;
    // Leaves the list, then the base stop.
    zund::Result stop() override;
    // Node world z-index (0 without a node) + layer; flags the list for a re-sort when started.
    void updateWorldZIndex() override;

    // The point taken into the node's space, less the centre, inside the box (edges included) or circle.
    bool hitTest(float worldX, float worldY) const;

    void setLayer(std::int32_t layer) { layer_ = layer; }
    void setCenter(float x, float y) {
        center_[0] = x;
        center_[1] = y;
    }
    void setBoxShape(float width, float height) {
        shape_ = kShapeBox;
        size_[0] = width;
        size_[1] = height;
    }
    void setCircleShape(float radius) {
        shape_ = kShapeCircle;
        size_[0] = radius;
    }
    // Any shape number; those other than box and circle never hit.
    void setShape(std::int32_t shape, float first, float second) {
        shape_ = shape;
        size_[0] = first;
        size_[1] = second;
    }
    // Held by the listener's script-object id, so a destroyed listener is never reached; null clears it.
    // A listener not yet bound to a class (a scene links before it binds) is held while it stays live and
    // by its id once it has one.
    void setClickListener(BaseScriptObject* listener);
    // The listener while it lives, else null.
    BaseScriptObject* clickListener() const;

    std::int32_t layer() const { return layer_; }
    std::int32_t worldZIndex() const { return worldZIndex_; }
    const float* center() const { return center_; }
    std::int32_t shape() const { return shape_; }
    const float* size() const { return size_; }
    // Node category c selects it when c < 32 and bit c of the mask is set.
    bool inCategories(std::uint32_t mask) const;

private:
    std::int32_t layer_ = 0;
    std::int32_t worldZIndex_ = 0;
    float center_[2] = {0.0f, 0.0f};
    std::int32_t shape_ = kShapeBox;
    float size_[2] = {0.0f, 0.0f};
    mutable std::int32_t listenerId_ = -1;
    mutable BaseScriptObject* unboundListener_ = nullptr;
};

// Registers the clickable factory (kind 13, 128 per chunk).
zund::Result registerClickableComponentFactory();

} // namespace dwen
