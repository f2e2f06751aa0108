#pragma once

#include "engine/resources/TextureResource.h"
#include "engine/scene/ClassAllocator.h"

namespace dwen::testing {

// A texture kind without GL: a record of the given size (128 x 64 by default).
class FakeTexture final : public TextureResource {
    DWEN_CLASS_ALLOCATOR(FakeTexture)

public:
    explicit FakeTexture(std::int32_t width = 128, std::int32_t height = 64) {
        texture_.width = width;
        texture_.height = height;
    }
    zund::Result loadFromMemory(const void*, std::uint32_t) override { return 0; }
    zund::Result unload() override { return 0; }
    gfx::Texture& getTexture() override { return texture_; }
    TextureSize getSize() const override { return {texture_.width, texture_.height}; }
    void samplePixel(float, float, gfx::Color&) const override {}

private:
    gfx::Texture texture_;
};

} // namespace dwen::testing
