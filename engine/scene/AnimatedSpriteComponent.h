#pragma once

#include "engine/scene/ClassAllocator.h"
#include "engine/scene/ObjectPoolAllocator.h"
#include "engine/scene/SpriteQuad.h"
#include "engine/scene/VisualComponent.h"

#include <cstdint>

namespace dwen {

class SpriteAnimationResource;

// Where an animation stands: frame index, time within the frame (negative while running backwards), the
// loop switch and the quad of the current frame. An animation without frames counts as none.
struct SpriteAnimationState {
    SpriteAnimationResource* animation = nullptr;
    std::uint32_t frameIndex = 0;
    float time = 0.0f;
    bool looped = false;
    SpriteQuad quad;

    // Steps time and frames by dt (either sign), then applies the current frame.
    void advance(float dt);
    bool isFinished() const;
    // The current frame into the quad; a reset quad without an animation.
    void applyCurrentFrame();

private:
    std::uint32_t frameCount() const;
    float duration(std::uint32_t index) const;
    // Keeps the index inside a table that was replaced by a shorter one.
    void clampIndex();
};

// A sprite animation played frame by frame; advanced every frame while running and auto-updated.
class AnimatedSpriteComponent final : public VisualComponent {
    DWEN_CLASS_ALLOCATOR(AnimatedSpriteComponent)

public:
    explicit AnimatedSpriteComponent(COMPONENT_TYPE kind = COMPONENT_TYPE_ANIMATED_SPRITE) : VisualComponent(kind) {
        autoUpdate_ = true;
    }
    ~AnimatedSpriteComponent() override;

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::ANIMATED_SPRITE; }
    // The visual table, then an empty state (animation released, frame 0, time 0, not looped).
    zund::Result createScriptObject() override;
    // The visual steps, then the current frame into the quad.
    zund::Result onStart() override;
    void getSize(float* width, float* height) const override;
    bool containsPoint(float x, float y) const override;
    gfx::Texture* sortTexture() const override;

    // Counted; frame 0, time 0, applied. A started component moves when the sheet texture changes.
    void setAnimation(SpriteAnimationResource* animation);
    // Counted; keeps frame index and time (the index clamped to the new last frame, 0 without frames) and
    // applies the frame; no draw-list move.
    void changeAnimation(SpriteAnimationResource* animation);

    SpriteAnimationState& state() { return state_; }
    const SpriteAnimationState& state() const { return state_; }

private:
    SpriteAnimationState state_;
};

// Update step: advances every running, auto-updated animated sprite of the pool (newest first) by dt.
void advanceAnimatedSprites(const ObjectPoolAllocator<AnimatedSpriteComponent>& pool, float dt);

} // namespace dwen
