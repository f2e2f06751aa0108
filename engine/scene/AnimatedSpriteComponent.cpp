/*
 * Plays a sprite animation resource frame by frame. SpriteAnimationState keeps the frame index and
 * the time within that frame, steps them by signed time deltas, and writes the current frame into
 * its quad. AnimatedSpriteComponent holds a counted reference to the animation and resets or keeps
 * the play position when the animation is replaced. It answers size, hit and draw-sort questions
 * from the quad and the sheet texture, and advanceAnimatedSprites drives the per-frame update over
 * the pool's live list.
 */
#include "engine/scene/AnimatedSpriteComponent.h"

#include "engine/resources/SpriteResources.h"

#include <cmath>

namespace dwen {

namespace {

// The sheet's texture record is the draw-sort key; no animation, or no sheet, gives null.
gfx::Texture* sheetTexture(const SpriteAnimationResource* animation) {
    if (animation == nullptr || animation->sheet() == nullptr) {
        return nullptr;
    }
    return textureRecordOf(animation->sheet()->texture());
}

} // namespace

std::uint32_t SpriteAnimationState::frameCount() const {
    return animation != nullptr ? static_cast<std::uint32_t>(animation->frames().size()) : 0;
}

// Reads the table without a check, so the index must be below frameCount(); the callers clamp
// first.
float SpriteAnimationState::duration(std::uint32_t index) const {
    return animation->frames()[index].duration;
}

void SpriteAnimationState::clampIndex() {
    const std::uint32_t count = frameCount();
    if (count != 0 && frameIndex >= count) {
        frameIndex = count - 1;
    }
}

// Forwards, the animation ends on the last frame once time reaches its duration; backwards, on
// frame 0 once time reaches minus its duration. A looped or empty animation never ends, and an
// index beyond a shortened table counts as the last frame.
bool SpriteAnimationState::isFinished() const {
    const std::uint32_t count = frameCount();
    if (count == 0 || looped) {
        return false;
    }
    const std::uint32_t index = frameIndex < count ? frameIndex : count - 1;
    if (time >= 0.0f) {
        return index == count - 1 && time >= duration(index);
    }
    return index == 0 && time <= -duration(0);
}

void SpriteAnimationState::advance(float dt) {
    const std::uint32_t count = frameCount();
    if (count == 0) {
        return;
    }
    // Clamped first because the table may have shrunk since the index was set, and duration()
    // reads without a check.
    clampIndex();
    time += dt;
    // A looped pass over the whole table takes the sum of the durations; more than one pass is cut short
    // with fmod, and a table that takes no time would never end, so it stops stepping.
    float total = 0.0f;
    for (std::uint32_t i = 0; i < count; ++i) {
        total += duration(i);
    }
    std::uint32_t steps = 0;
    // For example, with durations 0.1 and 0.2, not looped, at frame 0 with dt 0.5: frame 0 is left
    // with 0.4, the last frame is reached and kept, the time is capped at 0.2 below, and
    // isFinished then reports true.
    if (time >= 0.0f) {
        while (!isFinished()) {
            if (time < duration(frameIndex)) {
                break;
            }
            if (frameIndex == count - 1) {
                if (!looped) {
                    break;
                }
                time -= duration(frameIndex);
                frameIndex = 0;
            } else {
                time -= duration(frameIndex);
                ++frameIndex;
            }
            // For example, looped with durations 0.1 and 0.2 and dt 10: after two steps the time
            // is 9.7, and fmod by 0.3 brings it to about 0.1 at frame 0 instead of stepping
            // through every remaining pass.
            if (looped && ++steps >= count) {
                if (!(total > 0.0f)) {
                    break;
                }
                time = std::fmod(time, total);
                steps = 0;
            }
        }
        // Caps the time left on the frame where the walk stopped, so a non-looped animation rests
        // exactly at its end; this also applies after the break for a table that takes no time.
        if (time > duration(frameIndex)) {
            time = duration(frameIndex);
        }
    } else {
        while (!isFinished()) {
            // Backwards mirrors the forward walk with negative times: a frame is left once time is
            // at or below minus its duration, and the rest carries into the previous frame.
            if (time > -duration(frameIndex)) {
                break;
            }
            if (frameIndex > 0) {
                time += duration(frameIndex);
                --frameIndex;
            } else if (looped) {
                time += duration(0);
                frameIndex = count - 1;
            } else {
                break;
            }
            if (looped && ++steps >= count) {
                if (!(total > 0.0f)) {
                    break;
                }
                time = std::fmod(time, total);
                steps = 0;
            }
        }
        if (time < -duration(frameIndex)) {
            time = -duration(frameIndex);
        }
    }
    applyCurrentFrame();
}

void SpriteAnimationState::applyCurrentFrame() {
    const std::uint32_t count = frameCount();
    if (count == 0) {
        quad.reset();
        return;
    }
    clampIndex();
    // A table entry without a frame resets the quad, the same as having no animation.
    const SpriteFrame* frame = animation->frames()[frameIndex].frame;
    if (frame == nullptr) {
        quad.reset();
        return;
    }
    quad.setFrame(*frame);
}

AnimatedSpriteComponent::~AnimatedSpriteComponent() {
    Resource::release(state_.animation);
}

zund::Result AnimatedSpriteComponent::createScriptObject() {
    const zund::Result result = VisualComponent::createScriptObject();
    if (zund::IsFailure(result)) {
        return result;
    }
    // The old reference is dropped before the fields are cleared, so the state holds no animation
    // afterwards.
    Resource::release(state_.animation);
    state_.animation = nullptr;
    state_.frameIndex = 0;
    state_.time = 0.0f;
    state_.looped = false;
    return 0;
}

zund::Result AnimatedSpriteComponent::onStart() {
    const zund::Result result = VisualComponent::onStart();
    if (zund::IsFailure(result)) {
        return result;
    }
    state_.applyCurrentFrame();
    return 0;
}

void AnimatedSpriteComponent::getSize(float* width, float* height) const {
    *width = state_.quad.drawnWidth();
    *height = state_.quad.drawnHeight();
}

bool AnimatedSpriteComponent::containsPoint(float x, float y) const {
    // If toLocal fails, the point counts as outside.
    return toLocal(&x, &y) && state_.quad.containsLocalPoint(x, y);
}

gfx::Texture* AnimatedSpriteComponent::sortTexture() const {
    return sheetTexture(state_.animation);
}

void AnimatedSpriteComponent::setAnimation(SpriteAnimationResource* animation) {
    // Both sort keys are read while the old animation is still held; a resort happens only when
    // the texture key changes, not whenever the resource does.
    gfx::Texture* const oldKey = sheetTexture(state_.animation);
    gfx::Texture* const newKey = sheetTexture(animation);
    if (animation != state_.animation) {
        // addRef comes before release, and an unchanged animation skips both, so its count stays
        // as it was.
        Resource::addRef(animation);
        Resource::release(state_.animation);
        state_.animation = animation;
    }
    state_.frameIndex = 0;
    state_.time = 0.0f;
    state_.applyCurrentFrame();
    if (oldKey != newKey) {
        resortIfStarted();
    }
}

void AnimatedSpriteComponent::changeAnimation(SpriteAnimationResource* animation) {
    if (animation != state_.animation) {
        Resource::addRef(animation);
        Resource::release(state_.animation);
        state_.animation = animation;
    }
    // The bound comes from the new animation, with null giving 0, so applyCurrentFrame gets a
    // valid index; the time is left as it was.
    const std::size_t count = animation != nullptr ? animation->frames().size() : 0;
    if (state_.frameIndex >= count) {
        state_.frameIndex = count != 0 ? static_cast<std::uint32_t>(count - 1) : 0;
    }
    state_.applyCurrentFrame();
}

void advanceAnimatedSprites(const ObjectPoolAllocator<AnimatedSpriteComponent>& pool, float dt) {
    for (AnimatedSpriteComponent* sprite = pool.liveHead(); sprite != nullptr;
         sprite = ObjectPoolAllocator<AnimatedSpriteComponent>::nextLive(sprite)) {
        // Only running, auto-updated sprites move; the others keep their frame and time.
        if (sprite->isRunning() && sprite->isAutoUpdated()) {
            sprite->state().advance(dt);
        }
    }
}

} // namespace dwen
