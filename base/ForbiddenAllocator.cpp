/*
 * An allocator whose allocations always give null and whose frees do nothing.
 */
#include "base/ForbiddenAllocator.h"

namespace zund {

void* ForbiddenAllocator::Allocate(std::uint32_t, std::uint32_t, std::uint32_t) {
    return nullptr;
}

void ForbiddenAllocator::Free(void*) {}

} // namespace zund
