#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace zund {

// The allocation interface handed to containers, pools, threads and large buffers. Slot order: Allocate,
// Free, NoOp, destructor. Nearly every caller goes through the static entry points below, which take the
// malloc allocator's common path without a virtual call.
class Allocator {
public:
    // A block of at least size bytes or null; alignment 0 is the allocator's default. flags is forwarded
    // unchanged and interpreted by no allocator of the base library.
    virtual void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) = 0;
    virtual void Free(void* block) = 0;
    // A hook for derived allocators; it does nothing here.
    virtual void NoOp() {}
    virtual ~Allocator() = default;

    static void* Allocate(Allocator* allocator, std::uint32_t size, std::uint32_t alignment,
                          std::uint32_t flags);
    // A null block does nothing.
    static void Free(Allocator* allocator, void* block);
};

class MallocAllocator;
class ForbiddenAllocator;

namespace detail {

// The static malloc allocator, seen as an Allocator; its virtual table identifies MallocAllocator's own
// Allocate and Free entries.
extern Allocator* const g_staticMallocAllocator;

// The first word of a polymorphic object is its virtual table pointer (Itanium C++ ABI).
inline const void* VirtualTableOf(const Allocator* allocator) {
    const void* table;
    std::memcpy(&table, static_cast<const void*>(allocator), sizeof table);
    return table;
}

inline bool HasMallocAllocatorEntries(const Allocator* allocator) {
    return VirtualTableOf(allocator) == VirtualTableOf(g_staticMallocAllocator);
}

// MallocAllocator's allocation: posix_memalign accepts only powers of two that are multiples of
// sizeof(void*), so smaller alignments (0 to 7 on a 64-bit host, 0 to 3 on a 32-bit one) are raised to
// that minimum; other values give null (tested here: some C libraries and sanitizers abort on them).
inline void* MallocAligned(std::uint32_t size, std::uint32_t alignment) {
    if (alignment < sizeof(void*)) {
        alignment = sizeof(void*);
    }
    if ((alignment & (alignment - 1)) != 0) {
        return nullptr;
    }
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size) != 0) {
        return nullptr;
    }
    return block;
}

} // namespace detail

// The process's static allocators; they exist from static initialisation and are never destroyed, so
// blocks can be returned to them from any static destructor.
MallocAllocator& StaticMallocAllocator();
ForbiddenAllocator& StaticForbiddenAllocator();

// The default allocator: the static malloc allocator. Wherever the base library is given a null parent
// allocator it uses this one; threads, thread storage and path copies always do.
extern Allocator* g_defaultAllocator;
// The global allocator: null until the program's start-up sets it. Code that may run earlier falls back
// to the default allocator (GlobalOrDefaultAllocator); the standard-container adaptor does not.
extern Allocator* g_globalAllocator;

inline Allocator* GlobalOrDefaultAllocator() {
    return g_globalAllocator != nullptr ? g_globalAllocator : g_defaultAllocator;
}

// The direct path replaces only the virtual call: it is exactly MallocAllocator's Allocate and Free.
inline void* Allocator::Allocate(Allocator* allocator, std::uint32_t size, std::uint32_t alignment,
                                 std::uint32_t flags) {
    if (detail::HasMallocAllocatorEntries(allocator)) {
        return detail::MallocAligned(size, alignment);
    }
    return allocator->Allocate(size, alignment, flags);
}

inline void Allocator::Free(Allocator* allocator, void* block) {
    if (block == nullptr) {
        return;
    }
    if (detail::HasMallocAllocatorEntries(allocator)) {
        std::free(block);
        return;
    }
    allocator->Free(block);
}

// Destroys an object placed in memory from the allocator and returns that memory to it. For polymorphic
// objects the block starts at the most-derived object, which a base pointer need not point to.
template <class T> void DestroyAndFree(T* object, Allocator* allocator) {
    if (object == nullptr) {
        return;
    }
    void* block;
    if constexpr (std::is_polymorphic_v<T>) {
        block = dynamic_cast<void*>(object);
    } else {
        block = object;
    }
    object->~T();
    Allocator::Free(allocator, block);
}

} // namespace zund
