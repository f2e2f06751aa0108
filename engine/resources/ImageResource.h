#pragma once

#include "engine/resources/ImageResourceMetaData.h"
#include "engine/resources/TextureResource.h"
#include "engine/scene/ClassAllocator.h"

namespace dwen {

// An image decoded on a loading worker (PNG, TGA or raw pixels) and uploaded on the main thread.
class ImageResource final : public TextureResource {
    DWEN_CLASS_ALLOCATOR(ImageResource)

public:
    // Frees pixels and texture a missing unload left behind.
    ~ImageResource() override;
    void initDefault() override;
    void applyMetaData(const ResourceMetaData& metadata) override;
    zund::Result loadFromMemory(const void* bytes, std::uint32_t size) override;
    zund::Result finishLoad() override;
    zund::Result unload() override;

    gfx::Texture& getTexture() override { return texture_; }
    TextureSize getSize() const override { return {texture_.width, texture_.height}; }
    void samplePixel(float u, float v, gfx::Color& color) const override;

    const ImageResourceMetaData& metadata() const { return metadata_; }

private:
    zund::Result takeRawPixels(const void* bytes, std::uint32_t size);

    gfx::Texture texture_;
    ImageResourceMetaData metadata_;
};

} // namespace dwen
