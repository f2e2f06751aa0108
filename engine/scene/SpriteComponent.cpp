/*
 * Draws a sprite resource as a quad built from the sprite's frame. The component holds a counted
 * reference to the sprite, and its size and hit test come from the quad. The texture of the
 * sprite's texture serves as the sort key, and setSprite triggers a resort only when that key
 * changes.
 */
#include "engine/scene/SpriteComponent.h"

#include "engine/resources/SpriteResources.h"

namespace dwen {

SpriteComponent::~SpriteComponent() {
    Resource::release(sprite_);
}

void SpriteComponent::getSize(float* width, float* height) const {
    *width = quad_.drawnWidth();
    *height = quad_.drawnHeight();
}

bool SpriteComponent::containsPoint(float x, float y) const {
    // The && skips the quad test when the point cannot be moved into local space; x and y are
    // changed in place.
    return toLocal(&x, &y) && quad_.containsLocalPoint(x, y);
}

gfx::Texture* SpriteComponent::sortTexture() const {
    return sprite_ != nullptr ? textureRecordOf(sprite_->texture()) : nullptr;
}

void SpriteComponent::setSprite(SpriteResource* sprite) {
    // The old key is read before sprite_ is replaced, since sortTexture reads sprite_.
    gfx::Texture* const oldKey = sortTexture();
    gfx::Texture* newKey = nullptr;
    if (sprite != nullptr) {
        newKey = textureRecordOf(sprite->texture());
        if (sprite != sprite_) {
            Resource::addRef(sprite);
            Resource::release(sprite_);
            sprite_ = sprite;
        }
        quad_.setFrame(sprite->frame());
    } else {
        Resource::release(sprite_);
        sprite_ = nullptr;
        quad_.reset();
    }
    // Two sprites on the same texture share a key, so switching between them causes no resort.
    if (newKey != oldKey) {
        resortIfStarted();
    }
}

} // namespace dwen
