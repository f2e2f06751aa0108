#pragma once

#include "base/Allocator.h"

#include <cstddef>
#include <cstdint>

namespace dwen {

// Serves one object through a class-wide allocator; a class made before its pool exists takes the global
// allocator and keeps it.
inline void* classAllocate(zund::Allocator** classAllocator, std::size_t size, std::size_t alignment) {
    if (*classAllocator == nullptr) {
        *classAllocator = zund::GlobalOrDefaultAllocator();
    }
    if (size > UINT32_MAX) {
        return nullptr;
    }
    return zund::Allocator::Allocate(*classAllocator, static_cast<std::uint32_t>(size),
                                     static_cast<std::uint32_t>(alignment), 0);
}

} // namespace dwen

// Gives a pooled class its class-wide allocator: `new` takes one object from it (null when it has no
// memory, without constructing), and the deleting destructor gives the memory back to it. The factory that
// owns the pool points s_allocator at it.
#define DWEN_CLASS_ALLOCATOR(Class)                                                                        \
public:                                                                                                    \
    inline static zund::Allocator* s_allocator = nullptr;                                                  \
    static void* operator new(std::size_t size) noexcept {                                                 \
        return ::dwen::classAllocate(&s_allocator, size, alignof(Class));                                  \
    }                                                                                                      \
    static void* operator new(std::size_t, void* place) noexcept { return place; }                         \
    static void operator delete(void* block) noexcept { zund::Allocator::Free(s_allocator, block); }       \
    static void operator delete(void*, void*) noexcept {}
