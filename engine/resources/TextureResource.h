#pragma once

#include "engine/resources/Resource.h"
#include "engine/resources/render/Texture.h"

#include <cstdint>

namespace dwen {

struct TextureSize {
    std::int32_t width;
    std::int32_t height;
};

// Resources that end up as a GL texture (images and render targets): one way for sprites, texture
// components and the batcher to reach the texture, its size and, for images kept in memory, its pixels.
class TextureResource : public Resource {
public:
    virtual gfx::Texture& getTexture() = 0;
    virtual TextureSize getSize() const = 0;
    // Writes the colour only when it can; the caller presets it.
    virtual void samplePixel(float u, float v, gfx::Color& color) const = 0;
};

} // namespace dwen
