#pragma once

#include "base/Allocator.h"
#include "base/Result.h"
#include "engine/resources/render/GlNames.h"

#include <cstdint>

namespace dwen::gfx {

// CPU pixel buffers and GL texture names whose release waits for the end of the frame's draw.
class TextureReleaseQueue {
public:
    static constexpr std::uint32_t kDefaultCapacity = 256;

    // Takes both arrays from the allocator (the global or default one when null).
    zund::Result create(zund::Allocator* allocator, std::uint32_t capacity);
    // Frees both arrays; queued entries are not released.
    void destroy();
    // 0x80000007 when the queue is full (the caller releases at once instead).
    zund::Result queuePixels(void* pixels);
    zund::Result queueTexture(GLuint texture);
    // Frees every queued buffer and deletes every queued texture name other than -1.
    void flush();

    std::uint32_t pixelCount() const { return pixelCount_; }
    std::uint32_t textureCount() const { return textureCount_; }

private:
    zund::Allocator* allocator_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t pixelCount_ = 0;
    void** pixels_ = nullptr;
    std::uint32_t textureCount_ = 0;
    GLuint* textures_ = nullptr;
};

// The process's queue: made by start-up, freed at exit, flushed after every draw.
extern TextureReleaseQueue* s_textureReleaseQueue;

} // namespace dwen::gfx
