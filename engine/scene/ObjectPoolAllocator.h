#pragma once

#include "base/Allocator.h"

#include <cstdint>

namespace dwen {

// A pool of T that keeps every live object on a list, newest first, so that all remaining objects of a
// kind can be destroyed at once. Each element is one T followed by a link word to the next older object.
template <class T> class ObjectPoolAllocator final : public zund::Allocator {
public:
    static constexpr std::uint32_t kLinkOffset =
        static_cast<std::uint32_t>((sizeof(T) + alignof(void*) - 1) & ~(alignof(void*) - 1));
    static constexpr std::uint32_t kElementSize = kLinkOffset + static_cast<std::uint32_t>(sizeof(void*));

    explicit ObjectPoolAllocator(zund::Allocator* backing = nullptr) : backing_(backing) {}
    ObjectPoolAllocator(const ObjectPoolAllocator&) = delete;
    ObjectPoolAllocator& operator=(const ObjectPoolAllocator&) = delete;

    // The requested size is not used: every element holds exactly one T.
    void* Allocate(std::uint32_t, std::uint32_t alignment, std::uint32_t flags) override {
        void* element = zund::Allocator::Allocate(backing_, kElementSize, alignment, flags);
        if (element == nullptr) {
            return nullptr;
        }
        linkOf(element) = liveHead_;
        liveHead_ = element;
        return element;
    }

    // Unlinks the object (the head at once, older ones after a walk) and gives its element back. A block
    // the pool does not hold as live is left alone rather than corrupting the list.
    void Free(void* block) override {
        if (block == nullptr) {
            return;
        }
        void** link = &liveHead_;
        while (*link != nullptr && *link != block) {
            link = &linkOf(*link);
        }
        if (*link == nullptr) {
            return;
        }
        *link = linkOf(block);
        zund::Allocator::Free(backing_, block);
    }

    zund::Allocator* backing() const { return backing_; }
    void setBacking(zund::Allocator* backing) { backing_ = backing; }

    T* liveHead() const { return static_cast<T*>(liveHead_); }
    // The next older live object.
    static T* nextLive(const T* object) { return static_cast<T*>(linkOf(const_cast<T*>(object))); }

private:
    static void*& linkOf(void* element) {
        return *reinterpret_cast<void**>(static_cast<unsigned char*>(element) + kLinkOffset);
    }

    zund::Allocator* backing_;
    void* liveHead_ = nullptr;
};

} // namespace dwen
