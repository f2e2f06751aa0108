/*
 * Keeps a sprite frame positioned around its node. setFrame or reset loads a frame, and the flip
 * bits in flips_ persist across loads and are swapped into each new frame's edges. updateOffsets
 * recomputes the origin from pivot, size, scale and flips after every change.
 */
#include "engine/scene/SpriteQuad.h"

#include <utility>

namespace dwen {

void SpriteQuad::setFrame(const SpriteFrame& frame) {
    frame_ = frame;
    // A new frame arrives unflipped, so the current flips are swapped into it before the origin is
    // computed.
    applyFlips();
    updateOffsets();
}

void SpriteQuad::reset() {
    frame_ = SpriteFrame{0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1, 1, 0, 0};
    applyFlips();
    updateOffsets();
}

void SpriteQuad::setFlipHorizontal(bool flip) {
    // Returning when the bit already matches keeps a second call from swapping the edges back.
    if (((flips_ & kFlipHorizontal) != 0) == flip) {
        return;
    }
    flips_ ^= kFlipHorizontal;
    std::swap(frame_.left, frame_.right);
    updateOffsets();
}

void SpriteQuad::setFlipVertical(bool flip) {
    if (((flips_ & kFlipVertical) != 0) == flip) {
        return;
    }
    flips_ ^= kFlipVertical;
    std::swap(frame_.top, frame_.bottom);
    updateOffsets();
}

void SpriteQuad::setSize(float width, float height) {
    // Dividing by the scale keeps the drawn size as asked: width 64 at scale 2 stores w 32.
    frame_.w = width / frame_.scaleX;
    frame_.h = height / frame_.scaleY;
    updateOffsets();
}

void SpriteQuad::applyFlips() {
    if ((flips_ & kFlipHorizontal) != 0) {
        std::swap(frame_.left, frame_.right);
    }
    if ((flips_ & kFlipVertical) != 0) {
        std::swap(frame_.top, frame_.bottom);
    }
}

void SpriteQuad::updateOffsets() {
    SpriteFrame& f = frame_;
    f.originX = -(f.pivotX * f.w);
    f.originY = -(f.pivotY * f.h);
    if ((flips_ & kFlipHorizontal) != 0) {
        // With scale 1, no source offset, w 32 and pivot 0.5 this gives 32 - 32 - 16 = -16, the
        // same origin as unflipped.
        f.originX = f.w * f.scaleX * (1.0f - 2.0f * f.sourceOffsetX) - f.w - f.pivotX * f.w;
    }
    if ((flips_ & kFlipVertical) != 0) {
        f.originY = f.h * f.scaleY * (1.0f - 2.0f * f.sourceOffsetY) - f.h - f.pivotY * f.h;
    }
}

bool SpriteQuad::containsLocalPoint(float x, float y) const {
    const SpriteFrame& f = frame_;
    const float left = -(f.pivotX * f.w + f.w * f.scaleX * f.sourceOffsetX);
    const float bottom = -(f.pivotY * f.h + f.h * f.scaleY * f.sourceOffsetY);
    return x >= left && x < left + drawnWidth() && y >= bottom && y < bottom + drawnHeight();
}

} // namespace dwen
