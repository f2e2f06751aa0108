/*
 * Builds an offscreen drawing surface. create makes a power-of-two RGBA texture, a 16-bit depth
 * renderbuffer and a framebuffer joining them; destroy deletes all three. create calls destroy on
 * each failure after the texture step and restores the framebuffer binding it found.
 */
#include "engine/resources/render/RenderTarget.h"

namespace dwen::gfx {

std::int32_t renderTargetSide(std::int32_t side) {
    std::int32_t power = 1;
    // Doubling stops at 2^30 so the shift cannot overflow int32; e.g. side 300 gives 512, and side
    // 0 or below gives 1.
    while (power < side && power < (1 << 30)) {
        power <<= 1;
    }
    return power;
}

zund::Result RenderTarget::create() {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width < 0 || height < 0 || width > largest || height > largest) {
        return kResultGraphicsFailure;
    }
    const std::int32_t textureWidth = renderTargetSide(width);
    const std::int32_t textureHeight = renderTargetSide(height);
    // Pending errors are drained so the check after the upload reflects the upload alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    zund::Result result = texture.upload(textureWidth, textureHeight, kPixelFormatR8G8B8A8, nullptr);
    if (zund::IsFailure(result) || glGetError() != GL_NO_ERROR) {
        destroy();
        return kResultGraphicsFailure;
    }
    // The requested area's share of the padded texture; e.g. width 300 in a 512-wide texture gives
    // uScale 0.5859375.
    texture.uScale = static_cast<float>(width) / static_cast<float>(textureWidth);
    texture.vScale = static_cast<float>(height) / static_cast<float>(textureHeight);

    glGenRenderbuffers(1, &depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer);
    // Depth storage uses the padded texture size, not the requested one, because GLES2 requires
    // all framebuffer attachments to have the same size.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, textureWidth, textureHeight);

    GLint saved = 0;
    // The current binding is saved so building the framebuffer does not change where the caller
    // draws.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // The status is checked after the bindings are restored, so a failure still leaves the
    // caller's framebuffer bound.
    if (status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
        destroy();
        return kResultGraphicsFailure;
    }
    return zund::kResultSuccess;
}

zund::Result RenderTarget::destroy() {
    // A failed texture release returns at once and leaves the depth buffer and framebuffer in
    // place.
    const zund::Result result = texture.release();
    if (zund::IsFailure(result)) {
        return result;
    }
    if (depthRenderbuffer != kNoGlName) {
        glDeleteRenderbuffers(1, &depthRenderbuffer);
        depthRenderbuffer = kNoGlName;
    }
    if (framebuffer != kNoGlName) {
        GLint saved = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved);
        // Unbinds first, then rebinds the saved framebuffer unless it was the one just deleted, in
        // which case 0 stays bound.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        if (static_cast<GLuint>(saved) != framebuffer) {
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved));
        }
        framebuffer = kNoGlName;
    }
    return zund::kResultSuccess;
}

void RenderTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

} // namespace dwen::gfx
