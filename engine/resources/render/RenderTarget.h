#pragma once

#include "base/Result.h"
#include "engine/resources/render/Texture.h"

#include <cstdint>

namespace dwen::gfx {

// An RGBA texture of power-of-two sides with a 16-bit depth buffer and a framebuffer, that cameras draw
// into. Texture coordinates are scaled so that they address only the requested area.
struct RenderTarget {
    // Makes the GL objects for the requested size. 0x80640002 (and nothing left behind) when the size is
    // negative or above GL_MAX_TEXTURE_SIZE, or the texture or framebuffer cannot be made or is incomplete.
    zund::Result create();
    // Deletes the texture, depth buffer and framebuffer; the framebuffer bound before stays bound unless it
    // was this one.
    zund::Result destroy();
    // Binds the framebuffer for drawing (the caller records it as the renderer's current render target).
    void bind() const;

    GLuint framebuffer = kNoGlName;
    Texture texture;
    GLuint depthRenderbuffer = kNoGlName;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The smallest power of two not below the side, at least 1.
std::int32_t renderTargetSide(std::int32_t side);

} // namespace dwen::gfx
