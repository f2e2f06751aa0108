#pragma once

namespace dwen {

// One frame of a trimmed atlas: where it lies in the texture, its size, where its pivot is and how it sits
// in its untrimmed source image. Fourteen floats, in this order.
struct SpriteFrame {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float sourceOffsetX = 0.0f;
    float sourceOffsetY = 0.0f;
};

// Atlas data of one frame, in pixels: textureFrame, pivot, sourceSize and sourceOffset.
struct SpriteFrameSource {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float sourceWidth = 0.0f;
    float sourceHeight = 0.0f;
    float sourceOffsetX = 0.0f;
    float sourceOffsetY = 0.0f;
};

// The frame of `source` on a texture of tw x th pixels (1 x 1 keeps the rectangle in pixels).
SpriteFrame computeSpriteFrame(const SpriteFrameSource& source, float tw, float th);

} // namespace dwen
