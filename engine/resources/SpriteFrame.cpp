/*
 * Turns one frame's atlas pixel data into texture coordinates, pivot fractions, scale and source
 * offsets.
 */
#include "engine/resources/SpriteFrame.h"

namespace dwen {

// Example: rect 10,20,30,40, pivot 15,20, source 50x60, offset 5,10, texture 100x100 give left
// 0.1, bottom 0.6, pivot 0.33,0.75, scale 1.67,1.5, offsets 0.1,0.17.
SpriteFrame computeSpriteFrame(const SpriteFrameSource& s, float tw, float th) {
    SpriteFrame frame;
    const float bottomGap = s.sourceHeight - (s.h + s.sourceOffsetY);
    const float dx = s.pivotX - s.sourceOffsetX;
    const float dy = (s.h + s.sourceOffsetY) - s.pivotY;
    frame.left = s.x / tw;
    frame.top = s.y / th;
    frame.right = (s.x + s.w) / tw;
    frame.bottom = (s.y + s.h) / th;
    frame.w = s.w;
    frame.h = s.h;
    frame.originX = -dx;
    frame.originY = -dy;
    frame.pivotX = dx / s.w;
    frame.pivotY = dy / s.h;
    frame.scaleX = s.sourceWidth / s.w;
    frame.scaleY = s.sourceHeight / s.h;
    frame.sourceOffsetX = s.sourceOffsetX / s.sourceWidth;
    frame.sourceOffsetY = bottomGap / s.sourceHeight;
    return frame;
}

} // namespace dwen
