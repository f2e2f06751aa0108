#pragma once

#include "base/Result.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace dwen::gfx {

struct VertexAttribute {
    const char* name;
    std::uint8_t componentCount;
    GLenum componentType;
};

// Up to 16 attributes; the attribute in slot i is bound to location i when a program links with the layout.
struct VertexLayout {
    static constexpr std::uint32_t kMaxAttributes = 16;

    struct Slot {
        const char* name;
        std::uint8_t componentCount;
        GLenum componentType;
        std::int32_t offset;
    };

    // 0x80640002 for 0 or more than 16 attributes. Offsets continue from the current stride: clear first.
    zund::Result set(std::uint32_t attributeCount, const VertexAttribute* attributes);
    void clear();
    // glVertexAttribPointer and glEnableVertexAttribArray for every attribute, over the bound array buffer.
    void apply() const;

    std::uint32_t count = 0;
    Slot slots[kMaxAttributes] = {};
    std::int32_t stride = 0;
};

} // namespace dwen::gfx
