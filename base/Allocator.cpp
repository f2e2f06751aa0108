#include "base/Allocator.h"

#include "base/ForbiddenAllocator.h"
#include "base/MallocAllocator.h"

#include <cstdlib>
#include <cstring>

namespace zund {

namespace {

// Constant-initialised and never destroyed: static destructors of other objects may still free into them.
template <class T> union Immortal {
    T object;
    constexpr Immortal() : object() {}
    ~Immortal() {}
};

constinit Immortal<MallocAllocator> g_staticMalloc;
constinit Immortal<ForbiddenAllocator> g_staticForbidden;

// The first word of a polymorphic object is its virtual table pointer (Itanium C++ ABI). An allocator whose
// table is MallocAllocator's has MallocAllocator's own Allocate and Free entries.
inline const void* VirtualTableOf(const Allocator* allocator) {
    const void* table;
    std::memcpy(&table, static_cast<const void*>(allocator), sizeof table);
    return table;
}

inline bool IsMallocAllocator(const Allocator* allocator) {
    return VirtualTableOf(allocator) == VirtualTableOf(&g_staticMalloc.object);
}

} // namespace

constinit Allocator* g_defaultAllocator = &g_staticMalloc.object;
constinit Allocator* g_globalAllocator = nullptr;

MallocAllocator& StaticMallocAllocator() { return g_staticMalloc.object; }
ForbiddenAllocator& StaticForbiddenAllocator() { return g_staticForbidden.object; }

void* Allocator::Allocate(Allocator* allocator, std::uint32_t size, std::uint32_t alignment,
                          std::uint32_t flags) {
    if (IsMallocAllocator(allocator)) {
        return MallocAllocator::AllocateAligned(size, alignment);
    }
    return allocator->Allocate(size, alignment, flags);
}

void Allocator::Free(Allocator* allocator, void* block) {
    if (block == nullptr) {
        return;
    }
    if (IsMallocAllocator(allocator)) {
        std::free(block);
        return;
    }
    allocator->Free(block);
}

} // namespace zund
