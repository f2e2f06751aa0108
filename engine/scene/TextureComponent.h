#pragma once

#include "engine/scene/ClassAllocator.h"
#include "engine/scene/VisualComponent.h"

namespace dwen {

class TextureResource;

// A whole texture with its own size, pivot and texture rectangle (left/top the offset, right - left and
// bottom - top the repeat). The stored pivot y is 1 minus the given one; the offsets follow pivot and size.
class TextureComponent final : public VisualComponent {
    DWEN_CLASS_ALLOCATOR(TextureComponent)

public:
    explicit TextureComponent(COMPONENT_TYPE kind = COMPONENT_TYPE_TEXTURE) : VisualComponent(kind) {}
    ~TextureComponent() override;

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::TEXTURE_COMPONENT; }
    // The visual table, then rectangle (0, 0, 1, 1), size 0 x 0 and offsets 0.
    zund::Result createScriptObject() override;
    void getSize(float* width, float* height) const override;
    bool containsPoint(float x, float y) const override;
    gfx::Texture* sortTexture() const override;

    // Counted; a started component moves in the draw list when the texture changes.
    void setTexture(TextureResource* texture);
    void setSize(float width, float height);
    // Pivot as scene files and scripts give it (y up from the bottom); stores 1 - y.
    void setPivot(float x, float y);
    void setTextureRect(float left, float top, float right, float bottom);

    TextureResource* texture() const { return texture_; }
    float left() const { return left_; }
    float top() const { return top_; }
    float right() const { return right_; }
    float bottom() const { return bottom_; }
    float width() const { return width_; }
    float height() const { return height_; }
    float offsetX() const { return offsetX_; }
    float offsetY() const { return offsetY_; }
    float pivotX() const { return pivotX_; }
    float storedPivotY() const { return storedPivotY_; }

private:
    void updateOffsets();

    TextureResource* texture_ = nullptr;
    float left_ = 0.0f;
    float top_ = 0.0f;
    float right_ = 0.0f;
    float bottom_ = 0.0f;
    float width_ = 0.0f;
    float height_ = 0.0f;
    float offsetX_ = 0.0f;
    float offsetY_ = 0.0f;
    float pivotX_ = 0.0f;
    float storedPivotY_ = 0.0f;
};

} // namespace dwen
