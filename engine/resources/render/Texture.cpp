/*
 * Moves a texture's pixels between CPU memory and GL: a decoder or adoptPixels fills pixels, size
 * and format, commit passes them to upload, and release frees both sides. CPU pixels are always
 * freed through the global-or-default allocator, so buffers handed to adoptPixels must come from
 * it. samplePixel reads only the CPU copy.
 */
#include "engine/resources/render/Texture.h"

#include "base/Allocator.h"

#include <algorithm>
#include <cmath>

namespace dwen::gfx {

zund::Result Texture::upload(std::int32_t newWidth, std::int32_t newHeight, std::int32_t pixelFormat,
                             const void* data) {
    const PixelUpload* row = findPixelUpload(pixelFormat);
    // An unknown or non-uploadable format fails before any GL call, leaving name, format and size
    // as they were.
    if (row == nullptr || !row->uploadable) {
        return kResultGraphicsFailure;
    }
    GLint saved = 0;
    // The caller's 2D binding is saved here and restored after the upload, so uploading does not
    // change what is bound for drawing.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are read tightly packed: an RGB row of width 5 is 15 bytes, not padded to 16. The
    // setting stays at 1 afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, row->internalFormat, newWidth, newHeight, 0, row->format, row->type, data);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved));
    format = pixelFormat;
    width = newWidth;
    height = newHeight;
    return zund::kResultSuccess;
}

zund::Result Texture::commit(bool keepOnCpu) {
    const zund::Result result = upload(width, height, format, pixels);
    if (!keepOnCpu) {
        freePixels();
    }
    return result;
}

zund::Result Texture::release() {
    freePixels();
    if (name != kNoGlName) {
        glDeleteTextures(1, &name);
    }
    name = kNoGlName;
    format = kPixelFormatNone;
    width = 0;
    height = 0;
    return zund::kResultSuccess;
}

void Texture::adoptPixels(std::uint8_t* data) {
    freePixels();
    pixels = data;
}

void Texture::freePixels() {
    if (pixels != nullptr) {
        zund::Allocator::Free(zund::GlobalOrDefaultAllocator(), pixels);
        pixels = nullptr;
    }
}

void Texture::samplePixel(const Texture& texture, float u, float v, Color& color) {
    // No CPU pixels or an empty size leaves the colour untouched.
    if (texture.pixels == nullptr || texture.width <= 0 || texture.height <= 0) {
        return;
    }
    std::uint32_t channels = 0;
    if (texture.format == kPixelFormatR8G8B8A8) {
        channels = 4;
    } else if (texture.format == kPixelFormatR8G8B8) {
        channels = 3;
    } else {
        return;
    }
    // NaN counts as 0; the clamps keep u = v = 1 on the last column and row.
    u = std::isnan(u) ? 0.0f : std::clamp(u, 0.0f, 1.0f);
    v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    // Width 2 and u = 1 give 2 * 1 = 2, which the min turns into column 1.
    const auto x =
        std::min(static_cast<std::int32_t>(static_cast<float>(texture.width) * u), texture.width - 1);
    const auto y =
        std::min(static_cast<std::int32_t>(static_cast<float>(texture.height) * v), texture.height - 1);
    const std::uint8_t* pixel =
        texture.pixels +
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(texture.width) + x) * channels;
    color.r = pixel[0] / 255.0f;
    color.g = pixel[1] / 255.0f;
    color.b = pixel[2] / 255.0f;
    // RGB textures report an alpha of 0, not 1.
    color.a = channels == 4 ? pixel[3] / 255.0f : 0.0f;
}

} // namespace dwen::gfx
