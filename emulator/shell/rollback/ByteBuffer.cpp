/*
 * Owns one block from the chosen allocator, and Resize only ever grows capacity, so shrinking
 * keeps the block and the bytes past size; callers rely on this to keep a NUL just after the end.
 */
#include "emulator/shell/rollback/ByteBuffer.h"

#include <algorithm>
#include <cstring>

ByteBuffer::~ByteBuffer() {
    if (data_ != nullptr) Source()->Free(data_);
}

zund::Allocator* ByteBuffer::Source() const {
    return allocator_ != nullptr ? allocator_ : zund::GlobalOrDefaultAllocator();
}

zund::Result ByteBuffer::Resize(uint32_t n) {
    if (capacity_ < n) {
        // Growth is by half, but at least 4 and at least n: capacity 10 asked for 12 becomes 15.
        const uint64_t grown = std::max<uint64_t>({uint64_t(capacity_) + capacity_ / 2, 4, n});
        if (grown > UINT32_MAX) return kOutOfMemory;
        auto* block = static_cast<uint8_t*>(Source()->Allocate(uint32_t(grown), alignment_, 0));
        if (block == nullptr) return kOutOfMemory;
        if (data_ != nullptr) {
            std::memcpy(block, data_, size_);
            Source()->Free(data_);
        }
        data_ = block;
        capacity_ = uint32_t(grown);
    }
    size_ = n;
    return zund::kResultSuccess;
}
