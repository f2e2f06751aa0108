/*
 * Serves allocations through the shared aligned-malloc helper, ignoring the flags, and frees
 * blocks with free.
 */
#include "base/MallocAllocator.h"

#include <cstdlib>

namespace zund {

void* MallocAllocator::Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t) {
    return detail::MallocAligned(size, alignment);
}

void MallocAllocator::Free(void* block) {
    std::free(block);
}

} // namespace zund
