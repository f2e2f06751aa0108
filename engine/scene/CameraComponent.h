#pragma once

#include "base/Result.h"
#include "engine/resources/render/Rect.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/Component.h"
#include "engine/scene/WorldNode.h"

#include <cstdint>

namespace dwen {

class RenderTargetResource;

// A view of the world through an orthographic projection centred on its node, onto a screen or a render
// target. Started cameras are in the camera list with their batch set.
class CameraComponent final : public Component {
    DWEN_CLASS_ALLOCATOR(CameraComponent)

public:
    explicit CameraComponent(COMPONENT_TYPE kind = COMPONENT_TYPE_CAMERA) : Component(kind) {}
    ~CameraComponent() override;

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::CAMERA; }
    // Joins the camera list.
    zund::Result onStart() override;
    // Leaves the camera list, then the base stop.
    zund::Result stop() override;

    // A screen of the screen-size table sets the projection to its size.
    void setTargetScreen(std::int32_t screen);
    // Counted; with a target (also an unchanged one) the screen becomes 2 and the projection flips y.
    void setRenderTarget(RenderTargetResource* target);
    // Row-major orthographic: [0][0] 2/w, [1][1] 2/h, [2][2] -0.01, [3][3] 1.
    void setProjection(float width, float height);
    // Re-sorts the camera list when started.
    void setOrder(std::int32_t order);
    void setViewport(float x, float y, float width, float height);
    void setClear(bool clear, const Color& color) {
        clearScreen_ = clear;
        clearColor_ = color;
    }
    void setCategoryMask(std::uint32_t mask) { categoryMask_ = mask; }
    void setViewBounds(const Rect& bounds) { viewBounds_ = bounds; }

    // Screen size for a screen of the table, else the render target's size, else 0 x 0.
    void getTargetSize(std::int32_t* width, std::int32_t* height) const;
    bool containsScreenPoint(std::int32_t screen, float x, float y) const;
    void screenToWorld(float* x, float* y) const;
    void worldToScreen(float* x, float* y) const;
    // Bit (category) of the mask; categories outside 0-31 are never seen.
    bool seesCategory(std::int32_t category) const {
        return category >= 0 && category < 32 && (categoryMask_ & (1u << category)) != 0;
    }
    // World bounds of the target size around the node, for the update.
    void updateViewBounds();

    std::int32_t targetScreen() const { return targetScreen_; }
    const float* viewport() const { return viewport_; }
    const float* projection() const { return projection_; }
    std::int32_t order() const { return order_; }
    bool clearScreen() const { return clearScreen_; }
    const Color& clearColor() const { return clearColor_; }
    std::uint32_t categoryMask() const { return categoryMask_; }
    const Rect& viewBounds() const { return viewBounds_; }
    RenderTargetResource* renderTarget() const { return renderTarget_; }

private:
    std::int32_t targetScreen_ = 0;
    float viewport_[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float projection_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::int32_t order_ = 0;
    bool clearScreen_ = false;
    Color clearColor_{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t categoryMask_ = 0xFFFFFFFFu;
    Rect viewBounds_;
    RenderTargetResource* renderTarget_ = nullptr;
};

// Registers the camera factory (kind 9, 64 per chunk).
zund::Result registerCameraComponentFactory();

} // namespace dwen
