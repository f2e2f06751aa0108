/*
 * Pairs a GL array buffer with a same-sized CPU copy from the global-or-default allocator; create
 * makes both and release frees both and resets size.
 */
#include "engine/resources/render/VertexBuffer.h"

#include "base/Allocator.h"

#include <cstring>

namespace dwen::gfx {

zund::Result VertexBuffer::create(std::uint32_t sizeInBytes, const void* data) {
    cpuCopy = static_cast<std::uint8_t*>(
        zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeInBytes, 16, 0));
    // A zero-size request may yield no CPU copy without failing; on failure no GL buffer is made.
    if (cpuCopy == nullptr && sizeInBytes != 0) {
        return zund::kResultOutOfMemory;
    }
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    size = sizeInBytes;
    // With null data GL only reserves the storage, and the CPU copy is left unfilled.
    glBufferData(GL_ARRAY_BUFFER, sizeInBytes, data, GL_STATIC_DRAW);
    if (data != nullptr && sizeInBytes != 0) {
        std::memcpy(cpuCopy, data, sizeInBytes);
    }
    // The array buffer binding is reset to 0 rather than restored.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return zund::kResultSuccess;
}

zund::Result VertexBuffer::release() {
    if (name != kNoGlName) {
        GLint attributes = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
        for (GLint i = 0; i < attributes; ++i) {
            glDisableVertexAttribArray(static_cast<GLuint>(i));
        }
        glDeleteBuffers(1, &name);
        name = kNoGlName;
    }
    if (cpuCopy != nullptr) {
        zund::Allocator::Free(zund::GlobalOrDefaultAllocator(), cpuCopy);
        cpuCopy = nullptr;
    }
    size = 0;
    return zund::kResultSuccess;
}

} // namespace dwen::gfx
