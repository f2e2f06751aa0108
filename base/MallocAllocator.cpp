#include "base/MallocAllocator.h"

#include <cstdlib>

namespace zund {

void* MallocAllocator::AllocateAligned(std::uint32_t size, std::uint32_t alignment) {
    // posix_memalign accepts only powers of two that are multiples of sizeof(void*); smaller requests
    // (0 to 7 on a 64-bit host, 0 to 3 on a 32-bit one) are raised to that minimum.
    if (alignment < sizeof(void*)) {
        alignment = sizeof(void*);
    }
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size) != 0) {
        return nullptr;
    }
    return block;
}

void* MallocAllocator::Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t) {
    return AllocateAligned(size, alignment);
}

void MallocAllocator::Free(void* block) { std::free(block); }

} // namespace zund
