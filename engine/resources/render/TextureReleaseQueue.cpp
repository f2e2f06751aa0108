/*
 * Defers freeing CPU pixel buffers and deleting GL texture names: create sizes two fixed arrays of
 * capacity entries, the queue calls append to them, and flush releases everything queued and
 * empties both. Queued pixels are freed through the global-or-default allocator; allocator_ owns
 * only the two arrays.
 */
#include "engine/resources/render/TextureReleaseQueue.h"

namespace dwen::gfx {

TextureReleaseQueue* s_textureReleaseQueue = nullptr;

zund::Result TextureReleaseQueue::create(zund::Allocator* allocator, std::uint32_t capacity) {
    // Earlier arrays are freed first, so create can be called again to resize; entries still
    // queued are dropped without being released.
    destroy();
    allocator_ = allocator != nullptr ? allocator : zund::GlobalOrDefaultAllocator();
    pixels_ = static_cast<void**>(
        zund::Allocator::Allocate(allocator_, capacity * sizeof(void*), alignof(void*), 0));
    textures_ = static_cast<GLuint*>(
        zund::Allocator::Allocate(allocator_, capacity * sizeof(GLuint), alignof(GLuint), 0));
    // If either allocation fails both are freed and capacity stays 0, so every later queue call
    // reports out of memory.
    if (pixels_ == nullptr || textures_ == nullptr) {
        destroy();
        return zund::kResultOutOfMemory;
    }
    capacity_ = capacity;
    return zund::kResultSuccess;
}

void TextureReleaseQueue::destroy() {
    if (allocator_ != nullptr) {
        zund::Allocator::Free(allocator_, pixels_);
        zund::Allocator::Free(allocator_, textures_);
    }
    pixels_ = nullptr;
    textures_ = nullptr;
    capacity_ = 0;
    pixelCount_ = 0;
    textureCount_ = 0;
}

zund::Result TextureReleaseQueue::queuePixels(void* pixels) {
    if (pixelCount_ >= capacity_) {
        return zund::kResultOutOfMemory;
    }
    pixels_[pixelCount_++] = pixels;
    return zund::kResultSuccess;
}

zund::Result TextureReleaseQueue::queueTexture(GLuint texture) {
    if (textureCount_ >= capacity_) {
        return zund::kResultOutOfMemory;
    }
    textures_[textureCount_++] = texture;
    return zund::kResultSuccess;
}

void TextureReleaseQueue::flush() {
    for (std::uint32_t i = 0; i < pixelCount_; ++i) {
        zund::Allocator::Free(zund::GlobalOrDefaultAllocator(), pixels_[i]);
    }
    pixelCount_ = 0;
    for (std::uint32_t i = 0; i < textureCount_; ++i) {
        if (textures_[i] != kNoGlName) {
            glDeleteTextures(1, &textures_[i]);
        }
    }
    textureCount_ = 0;
}

} // namespace dwen::gfx
