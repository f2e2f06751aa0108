#pragma once

#include "base/Allocator.h"
#include "base/FreeListAllocator.h"
#include "base/Result.h"

#include <cstdint>

namespace zund {

// A growing chain of FreeListAllocator chunks of one element size, newest first. Chunks are only given
// back by ReleaseAll or the destructor.
class DynamicFreeListAllocator : public Allocator {
public:
    DynamicFreeListAllocator() = default;
    DynamicFreeListAllocator(const DynamicFreeListAllocator&) = delete;
    DynamicFreeListAllocator& operator=(const DynamicFreeListAllocator&) = delete;
    ~DynamicFreeListAllocator() override;

    // Stores the parent (null: the default allocator) and sizes and adds the first chunk; 0x80000007
    // when that chunk cannot be made.
    Result Initialize(Allocator* parent, std::uint32_t elementSize, std::uint32_t elementsPerChunk);

    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override;
    // Returns the element to the chunk that holds it; a pointer no chunk holds is ignored.
    void Free(void* block) override;

    // Adds a chunk of elementCount elements (0: elementsPerChunk) as head and current; null on failure.
    FreeListAllocator* AddChunk(std::uint32_t elementCount);
    void ReleaseAll();

    std::uint32_t ChunkCount() const { return chunkCount_; }
    FreeListAllocator* Head() const { return head_; }
    FreeListAllocator* Current() const { return current_; }

private:
    Allocator* parent_ = nullptr;
    std::uint32_t chunkCount_ = 0;
    FreeListAllocator* head_ = nullptr;
    FreeListAllocator* current_ = nullptr;
    std::uint32_t elementSize_ = 0;
    std::uint32_t elementsPerChunk_ = 0;
};

} // namespace zund
