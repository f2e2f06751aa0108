/*
 * Grows a pool of fixed-size elements by chaining FreeListAllocator chunks. Each chunk is placed
 * in a record taken from the parent and pushed at the head of a list linked through nextChunk.
 * Allocate tries the current chunk first, then walks the older chunks, then adds a new chunk. Free
 * finds the owning chunk by address. Initialize must run first, because it sets the parent,
 * element size and chunk size that AddChunk uses.
 */
#include "base/DynamicFreeListAllocator.h"

#include <new>

namespace zund {

DynamicFreeListAllocator::~DynamicFreeListAllocator() {
    ReleaseAll();
}

Result DynamicFreeListAllocator::Initialize(Allocator* parent, std::uint32_t elementSize,
                                            std::uint32_t elementsPerChunk) {
    parent_ = parent != nullptr ? parent : g_defaultAllocator;
    elementSize_ = elementSize;
    elementsPerChunk_ = elementsPerChunk;
    return AddChunk(elementsPerChunk) != nullptr ? kResultSuccess : kResultOutOfMemory;
}

FreeListAllocator* DynamicFreeListAllocator::AddChunk(std::uint32_t elementCount) {
    if (elementCount == 0) {
        elementCount = elementsPerChunk_;
    }
    void* record = Allocator::Allocate(parent_, sizeof(FreeListAllocator), alignof(FreeListAllocator), 0);
    if (record == nullptr) {
        return nullptr;
    }
    // The chunk's element block also comes from parent_. If that fails, the record is destroyed
    // and returned, and the chain is left unchanged.
    auto* chunk = new (record) FreeListAllocator();
    if (IsFailure(chunk->Initialize(parent_, elementSize_, elementCount))) {
        DestroyAndFree(chunk, parent_);
        return nullptr;
    }
    // The new chunk becomes both head and current, so the next Allocate asks it first.
    chunk->nextChunk = head_;
    head_ = chunk;
    current_ = chunk;
    ++chunkCount_;
    return chunk;
}

// The chunk calls below are qualified: the chunks are FreeListAllocators exactly, so no virtual dispatch.
void* DynamicFreeListAllocator::Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) {
    if (current_ != nullptr) {
        if (void* element = current_->FreeListAllocator::Allocate(size, alignment, flags)) {
            return element;
        }
    } else {
        // There is no current chunk after ReleaseAll, so one is added before allocating.
        if (AddChunk(elementsPerChunk_) == nullptr) {
            return nullptr;
        }
        return current_->FreeListAllocator::Allocate(size, alignment, flags);
    }
    // The newest chunk is not asked again: the walk starts at the second newest.
    for (FreeListAllocator* chunk = head_->nextChunk; chunk != nullptr; chunk = chunk->nextChunk) {
        // current_ follows the walk, so it ends on the chunk that supplied the element and the
        // next call asks that chunk first.
        current_ = chunk;
        if (void* element = chunk->FreeListAllocator::Allocate(size, alignment, flags)) {
            return element;
        }
    }
    // Every chunk is full, so a fresh chunk of elementsPerChunk_ elements is added.
    if (AddChunk(elementsPerChunk_) == nullptr) {
        return nullptr;
    }
    return current_->FreeListAllocator::Allocate(size, alignment, flags);
}

void DynamicFreeListAllocator::Free(void* block) {
    if (block == nullptr) {
        return;
    }
    // A linear search by Contains over every chunk, newest first.
    for (FreeListAllocator* chunk = head_; chunk != nullptr; chunk = chunk->nextChunk) {
        if (chunk->Contains(block)) {
            chunk->FreeListAllocator::Free(block);
            return;
        }
    }
}

void DynamicFreeListAllocator::ReleaseAll() {
    FreeListAllocator* chunk = head_;
    while (chunk != nullptr) {
        FreeListAllocator* next = chunk->nextChunk;
        // The chunk's destructor returns its element block to parent_, and DestroyAndFree then
        // returns the chunk's record.
        DestroyAndFree(chunk, parent_);
        chunk = next;
    }
    head_ = nullptr;
    current_ = nullptr;
    chunkCount_ = 0;
}

} // namespace zund
