/*
 * A fixed pool of equal-size elements taken as one block from a parent allocator. Free elements
 * are threaded into a singly linked list through their first bytes. Initialize builds the list,
 * Allocate pops and Free pushes at freeHead_, and Contains tests membership by address arithmetic.
 * Release or the destructor returns the block.
 */
#include "base/FreeListAllocator.h"

#include <cstring>

namespace zund {

namespace {

// Links are stored with memcpy: element sizes need not be multiples of a pointer's alignment.
inline void* LoadLink(const void* element) {
    void* next;
    std::memcpy(&next, element, sizeof next);
    return next;
}

inline void StoreLink(void* element, void* next) {
    std::memcpy(element, &next, sizeof next);
}

} // namespace

FreeListAllocator::~FreeListAllocator() {
    if (block_ != nullptr) {
        Allocator::Free(parent_, block_);
    }
}

Result FreeListAllocator::Initialize(Allocator* parent, std::uint32_t elementSize,
                                     std::uint32_t elementCount) {
    // Each element must hold a pointer-sized link, and a second Initialize on a pool that holds a
    // block is refused.
    if (block_ != nullptr || elementSize < sizeof(void*) || elementCount == 0) {
        return kResultInvalidArgument;
    }
    parent_ = parent != nullptr ? parent : g_defaultAllocator;
    // The product is computed in 64 bits so the check cannot wrap. Example: 16 bytes times
    // 300,000,000 elements is 4.8e9, above UINT32_MAX.
    const std::uint64_t totalSize = static_cast<std::uint64_t>(elementSize) * elementCount;
    if (totalSize > UINT32_MAX) {
        return kResultOutOfMemory;
    }
    block_ = Allocator::Allocate(parent_, static_cast<std::uint32_t>(totalSize), 0, 0);
    if (block_ == nullptr) {
        return kResultOutOfMemory;
    }
    start_ = block_;
    elementSize_ = elementSize;
    elementCount_ = elementCount;

    auto* bytes = static_cast<unsigned char*>(start_);
    // Each element links to the next, and the last ends the list with null, so Allocate returns
    // null once all are taken. Example: size 8 and count 3 link offsets 0 -> 8 -> 16 -> null.
    for (std::uint32_t i = 0; i + 1 < elementCount; ++i) {
        StoreLink(bytes + std::uintptr_t{i} * elementSize, bytes + std::uintptr_t{i + 1} * elementSize);
    }
    StoreLink(bytes + std::uintptr_t{elementCount - 1} * elementSize, nullptr);
    freeHead_ = start_;
    return kResultSuccess;
}

void* FreeListAllocator::Allocate(std::uint32_t, std::uint32_t, std::uint32_t) {
    void* element = freeHead_;
    if (element != nullptr) {
        // Pop: the element's stored link becomes the new head.
        freeHead_ = LoadLink(element);
    }
    return element;
}

void FreeListAllocator::Free(void* block) {
    if (block == nullptr) {
        return;
    }
    // Push: the element's first bytes are overwritten with the old head, so the next Allocate
    // returns this element first.
    StoreLink(block, freeHead_);
    freeHead_ = block;
}

void FreeListAllocator::Release() {
    // Clearing start_ makes Contains false for every pointer afterwards. Nulling block_ keeps the
    // destructor from freeing the block again.
    start_ = nullptr;
    freeHead_ = nullptr;
    Allocator::Free(parent_, block_);
    block_ = nullptr;
}

bool FreeListAllocator::Contains(const void* element) const {
    if (start_ == nullptr) {
        return false;
    }
    // Unsigned pointer-wide difference: a pointer below the start wraps to a huge offset.
    const std::uintptr_t offset =
        reinterpret_cast<std::uintptr_t>(element) - reinterpret_cast<std::uintptr_t>(start_);
    // An element belongs to the pool only at an exact element boundary within range. Example: with
    // size 16 and count 4, offset 32 is element 2, while offsets 40 and 64 are rejected.
    return offset % elementSize_ == 0 && offset / elementSize_ < elementCount_;
}

} // namespace zund
