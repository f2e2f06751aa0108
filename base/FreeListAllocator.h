#pragma once

#include "base/Allocator.h"
#include "base/Result.h"

#include <cstdint>

namespace zund {

// A fixed pool of equal elements carved from one block of the parent allocator. Free elements are linked
// through their first word; allocation and free are one pop or push, and elements never move.
class FreeListAllocator : public Allocator {
public:
    FreeListAllocator() = default;
    FreeListAllocator(const FreeListAllocator&) = delete;
    FreeListAllocator& operator=(const FreeListAllocator&) = delete;
    ~FreeListAllocator() override;

    // Takes one block of elementSize x elementCount bytes from the parent (null: the default allocator) and
    // links the elements in ascending address order. 0x80000007 when the product does not fit 32 bits or
    // the parent has no memory; 0x80000004 for an element smaller than a pointer, no elements, or a pool
    // that already holds a block.
    Result Initialize(Allocator* parent, std::uint32_t elementSize, std::uint32_t elementCount);

    // Size, alignment and flags are ignored: every element has the pool's element size.
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override;
    // Pushes the element back without checking where it lies.
    void Free(void* block) override;

    // Returns the block to the parent; no element may still be in use.
    void Release();

    Allocator* Parent() const { return parent_; }
    void* Start() const { return start_; }
    std::uint32_t ElementSize() const { return elementSize_; }
    std::uint32_t ElementCount() const { return elementCount_; }
    bool Contains(const void* element) const;

    // Next older chunk when the pool is a chunk of a DynamicFreeListAllocator.
    FreeListAllocator* nextChunk = nullptr;

private:
    Allocator* parent_ = nullptr;
    void* block_ = nullptr;
    void* start_ = nullptr;
    std::uint32_t elementSize_ = 0;
    std::uint32_t elementCount_ = 0;
    void* freeHead_ = nullptr;
};

} // namespace zund
