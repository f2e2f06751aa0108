#pragma once

#include "engine/scene/ClassAllocator.h"
#include "engine/scene/SpriteQuad.h"
#include "engine/scene/VisualComponent.h"

namespace dwen {

class SpriteResource;

// One frame of a sprite resource around its node.
class SpriteComponent final : public VisualComponent {
    DWEN_CLASS_ALLOCATOR(SpriteComponent)

public:
    explicit SpriteComponent(COMPONENT_TYPE kind = COMPONENT_TYPE_SPRITE) : VisualComponent(kind) {}
    ~SpriteComponent() override;

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::SPRITE_COMPONENT; }
    void getSize(float* width, float* height) const override;
    bool containsPoint(float x, float y) const override;
    gfx::Texture* sortTexture() const override;

    // Counted; null resets the quad. A started component moves in the draw list when the texture changes.
    void setSprite(SpriteResource* sprite);

    SpriteResource* sprite() const { return sprite_; }
    SpriteQuad& quad() { return quad_; }
    const SpriteQuad& quad() const { return quad_; }

private:
    SpriteResource* sprite_ = nullptr;
    SpriteQuad quad_;
};

} // namespace dwen
