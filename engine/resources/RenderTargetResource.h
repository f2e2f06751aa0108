#pragma once

#include "engine/resources/TextureResource.h"
#include "engine/resources/render/RenderTarget.h"
#include "engine/scene/ClassAllocator.h"

namespace dwen {

// A texture with a framebuffer that cameras draw into; its file is JSON {"width": w, "height": h}.
class RenderTargetResource final : public TextureResource {
    DWEN_CLASS_ALLOCATOR(RenderTargetResource)

public:
    // 0x8064000c when the bytes are not JSON, the reader's code for a missing or non-integer size.
    zund::Result loadFromMemory(const void* bytes, std::uint32_t size) override;
    // The GL objects; 0x80640002 (after cleaning up) when they cannot be made.
    zund::Result finishLoad() override;
    zund::Result unload() override;

    gfx::Texture& getTexture() override { return target_.texture; }
    // The requested size, not the texture's power-of-two one.
    TextureSize getSize() const override { return {target_.width, target_.height}; }
    void samplePixel(float, float, gfx::Color&) const override {}

    gfx::RenderTarget& renderTarget() { return target_; }

private:
    gfx::RenderTarget target_;
};

} // namespace dwen
