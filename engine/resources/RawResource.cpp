/*
 * Copies loaded bytes into a block of the default allocator. The earlier block is freed only after
 * the new copy succeeded.
 */
#include "engine/resources/RawResource.h"

#include <cstring>

namespace dwen {

zund::Result RawResource::loadFromMemory(const void* bytes, std::uint32_t size) {
    auto* block = static_cast<std::uint8_t*>(zund::Allocator::Allocate(zund::g_defaultAllocator, size, 0, 0));
    // A size of 0 may give a null block; that is accepted as empty data.
    if (block == nullptr && size != 0) {
        return zund::kResultOutOfMemory;
    }
    if (size != 0) {
        std::memcpy(block, bytes, size);
    }
    zund::Allocator::Free(zund::g_defaultAllocator, data_);
    data_ = block;
    size_ = size;
    return 0;
}

zund::Result RawResource::unload() {
    zund::Allocator::Free(zund::g_defaultAllocator, data_);
    data_ = nullptr;
    size_ = 0;
    return 0;
}

} // namespace dwen
