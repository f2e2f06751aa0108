#pragma once

#include "base/Result.h"
#include "engine/resources/render/GlNames.h"

#include <cstdint>

namespace dwen::gfx {

// A GL array buffer with a CPU copy, so that the batcher fills vertices in memory and uploads dirty ranges.
struct VertexBuffer {
    static constexpr std::uint32_t kStateIdle = 0x7FFFFFFF;

    zund::Result create(std::uint32_t sizeInBytes, const void* data);
    // Disables every vertex attribute array, deletes the GL buffer and frees the CPU copy.
    zund::Result release();

    std::uint32_t size = 0;
    std::uint8_t* cpuCopy = nullptr;
    std::uint32_t batchWords[2] = {0, 0};
    std::uint32_t state = kStateIdle;
    GLuint name = kNoGlName;
    std::uint32_t dirtyStart = 0;
    std::uint32_t dirtyLength = 0;
};

} // namespace dwen::gfx
