#include "base/Allocator.h"

#include "base/ForbiddenAllocator.h"
#include "base/MallocAllocator.h"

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

} // namespace

namespace detail {
constinit Allocator* const g_staticMallocAllocator = &g_staticMalloc.object;
} // namespace detail

constinit Allocator* g_defaultAllocator = &g_staticMalloc.object;
constinit Allocator* g_globalAllocator = nullptr;

MallocAllocator& StaticMallocAllocator() {
    return g_staticMalloc.object;
}
ForbiddenAllocator& StaticForbiddenAllocator() {
    return g_staticForbidden.object;
}

} // namespace zund
