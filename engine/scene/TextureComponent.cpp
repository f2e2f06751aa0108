/*
 * Draws a whole texture as a rectangle of its own size placed around the node by a pivot. setSize
 * and setPivot recompute the offsets that hit tests use, and setTexture keeps the counted
 * reference and the draw-list order current.
 */
#include "engine/scene/TextureComponent.h"

#include "engine/resources/SpriteResources.h"

namespace dwen {

TextureComponent::~TextureComponent() {
    Resource::release(texture_);
}

zund::Result TextureComponent::createScriptObject() {
    const zund::Result result = VisualComponent::createScriptObject();
    if (zund::IsFailure(result)) {
        return result;
    }
    // Runs only after the base succeeds; a failure leaves the fields as they were.
    left_ = 0.0f;
    top_ = 0.0f;
    right_ = 1.0f;
    bottom_ = 1.0f;
    width_ = 0.0f;
    height_ = 0.0f;
    offsetX_ = 0.0f;
    offsetY_ = 0.0f;
    return 0;
}

void TextureComponent::getSize(float* width, float* height) const {
    *width = width_;
    *height = height_;
}

bool TextureComponent::containsPoint(float x, float y) const {
    // Pivot (0.5, 0.5) and width 100 give offsetX -50, so local x in [-50, 50) hits.
    return toLocal(&x, &y) && x >= offsetX_ && x < offsetX_ + width_ && y >= offsetY_ && y < offsetY_ + height_;
}

gfx::Texture* TextureComponent::sortTexture() const {
    return textureRecordOf(texture_);
}

void TextureComponent::setTexture(TextureResource* texture) {
    if (texture == texture_) {
        return;
    }
    Resource::addRef(texture);
    Resource::release(texture_);
    texture_ = texture;
    resortIfStarted();
}

void TextureComponent::setSize(float width, float height) {
    width_ = width;
    height_ = height;
    updateOffsets();
}

void TextureComponent::setPivot(float x, float y) {
    pivotX_ = x;
    // A given y of 0.25 stores 0.75; with height 40 offsetY becomes -30.
    storedPivotY_ = 1.0f - y;
    updateOffsets();
}

// The rectangle affects neither size nor offsets, so nothing is recomputed.
void TextureComponent::setTextureRect(float left, float top, float right, float bottom) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

void TextureComponent::updateOffsets() {
    offsetX_ = -(pivotX_ * width_);
    offsetY_ = -(storedPivotY_ * height_);
}

} // namespace dwen
