#pragma once

#include "engine/resources/SpriteFrame.h"

#include <cstdint>

namespace dwen {

// How one sprite frame sits around its node: a copy of the frame with offsets recomputed from pivot, size,
// scale and the flips. The drawn size is (w x scale x, h x scale y).
class SpriteQuad {
public:
    static constexpr std::uint32_t kFlipHorizontal = 0x1;
    static constexpr std::uint32_t kFlipVertical = 0x2;

    SpriteQuad() = default;

    // Copies the frame, applies the flips and updates the offsets.
    void setFrame(const SpriteFrame& frame);
    // Empty rectangle and size, pivot (0.5, 0.5), scale 1, no source offset; flips and offsets re-applied.
    void reset();
    void setFlipHorizontal(bool flip);
    void setFlipVertical(bool flip);
    // Frame size so that the drawn size becomes (width, height).
    void setSize(float width, float height);
    void applyFlips();
    void updateOffsets();

    const SpriteFrame& frame() const { return frame_; }
    std::uint32_t flips() const { return flips_; }
    float drawnWidth() const { return frame_.w * frame_.scaleX; }
    float drawnHeight() const { return frame_.h * frame_.scaleY; }
    // The drawn rectangle contains the node-local point.
    bool containsLocalPoint(float x, float y) const;

private:
    // The frame the operations read and write: always the quad's own copy.
    SpriteFrame frame_{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0};
    std::uint32_t flips_ = 0;
};

} // namespace dwen
