/*
 * Computes interleaved attribute offsets and the stride for a vertex layout and points GL's
 * attribute arrays at them, slot i at location i.
 */
#include "engine/resources/render/VertexLayout.h"

#include "engine/resources/render/GlNames.h"

#include <cstdint>

namespace dwen::gfx {

namespace {

std::int32_t ElementSize(GLenum type) {
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
        return 2;
    case GL_FLOAT:
        return 4;
    default:
        // Unknown types count as 0 bytes, so they add nothing to the stride.
        return 0;
    }
}

} // namespace

zund::Result VertexLayout::set(std::uint32_t attributeCount, const VertexAttribute* attributes) {
    if (attributeCount == 0 || attributeCount > kMaxAttributes) {
        return kResultGraphicsFailure;
    }
    count = attributeCount;
    for (std::uint32_t i = 0; i < attributeCount; ++i) {
        slots[i].name = attributes[i].name;
        slots[i].componentCount = attributes[i].componentCount;
        slots[i].componentType = attributes[i].componentType;
        // Offsets accumulate from the current stride: position with 3 floats, then uv with 2
        // floats, give offsets 0 and 12 and a stride of 20.
        slots[i].offset = stride;
        stride += attributes[i].componentCount * ElementSize(attributes[i].componentType);
    }
    return zund::kResultSuccess;
}

void VertexLayout::clear() {
    *this = VertexLayout{};
}

void VertexLayout::apply() const {
    for (std::uint32_t i = 0; i < count; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, slots[i].componentCount, slots[i].componentType, GL_FALSE, stride,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(slots[i].offset)));
    }
}

} // namespace dwen::gfx
