#pragma once

#include "base/Result.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceHandle.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/TextureResource.h"
#include "engine/resources/json/Json.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Identifier.h"

#include <cstdint>

namespace dwen {

// An animation frame names a sprite its sheet does not have.
inline constexpr zund::Result kResultUnknownSprite = 0x80650016;

// Reads "textureFrame" and "pivot", and "sourceSize" with "sourceOffset" (required together, optional
// unless `sourceRequired`). Sizes of 0 or less are refused as wrong values (0x8064000e).
zund::Result readSpriteFrameSource(json::ValueRef object, bool sourceRequired, SpriteFrameSource* source);

// One frame of a texture (kind 10).
class SpriteResource : public Resource {
    DWEN_CLASS_ALLOCATOR(SpriteResource)

public:
    zund::Result loadFromMemory(const void* bytes, std::uint32_t size) override;
    // Resolves the texture and turns the pixel rectangle into texture coordinates.
    zund::Result finishLoad() override;
    zund::Result unload() override;

    const SpriteFrame& frame() const { return frame_; }
    TextureResource* texture() const { return texture_.get(); }
    const ResourceHandle<TextureResource>& textureHandle() const { return texture_; }

private:
    ResourceHandle<TextureResource> texture_;
    SpriteFrame frame_;
    // The parsed atlas data; finishLoad computes the frame from it (so a second finish divides once).
    SpriteFrameSource source_;
};

// Many named frames of one texture (kind 5).
class SpriteSheet : public Resource {
    DWEN_CLASS_ALLOCATOR(SpriteSheet)

public:
    zund::Result loadFromMemory(const void* bytes, std::uint32_t size) override;
    zund::Result finishLoad() override;
    zund::Result unload() override;

    // The sprite of that name or at that place in load order; null when there is none.
    const SpriteFrame* findSprite(Identifier name) const;
    const SpriteFrame* spriteAt(std::int32_t index) const;
    std::int32_t spriteIndex(Identifier name) const;
    std::uint32_t spriteCount() const { return static_cast<std::uint32_t>(sprites_.size()); }
    TextureResource* texture() const { return texture_.get(); }
    std::int32_t textureWidth() const { return textureWidth_; }
    // Binds the texture directly (sheets made in code).
    void setTexture(TextureResource* texture) { texture_.bind(texture); }
    std::int32_t textureHeight() const { return textureHeight_; }

private:
    ResourceHandle<TextureResource> texture_;
    std::int32_t textureWidth_ = 0;
    std::int32_t textureHeight_ = 0;
    // Name -> place in the list; a repeated name points at its last record.
    Map<Identifier, std::int32_t> byName_;
    Vector<SpriteFrame> sprites_;
};

struct SpriteAnimationFrame {
    float duration = 0.0f;
    Identifier sprite;
    // The sheet's frame of that name once the animation is finished; null before.
    const SpriteFrame* frame = nullptr;
};

// A timed sequence of sprites of one sheet (kind 6).
class SpriteAnimationResource : public Resource {
    DWEN_CLASS_ALLOCATOR(SpriteAnimationResource)

public:
    zund::Result loadFromMemory(const void* bytes, std::uint32_t size) override;
    // Resolves the sheet and binds every frame to its sprite.
    zund::Result finishLoad() override;
    zund::Result unload() override;

    // Holds the sheet and points every frame at its sprite; 0x80650016 for a name the sheet lacks. Used by
    // finishLoad after resolving the sheet, and for animations made in code.
    zund::Result bindFrames(SpriteSheet* sheet);

    const Vector<SpriteAnimationFrame>& frames() const { return frames_; }
    SpriteSheet* sheet() const { return sheet_.get(); }

private:
    ResourceHandle<SpriteSheet> sheet_;
    Vector<SpriteAnimationFrame> frames_;
};

// The texture record of a texture resource (the draw-order key); null without one.
gfx::Texture* textureRecordOf(TextureResource* texture);

// Registers the sprite (10), sheet (5) and animation (6) factories with their pool sizes.
zund::Result registerSpriteResourceFactories();

} // namespace dwen
