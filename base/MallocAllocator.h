#pragma once

#include "base/Allocator.h"

namespace zund {

// posix_memalign and free. Alignments below the platform's minimum (a pointer's size) are raised to it,
// which keeps every block at least 4-aligned; a non-power-of-two alignment gives null.
class MallocAllocator : public Allocator {
public:
    constexpr MallocAllocator() = default;
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override;
    void Free(void* block) override;
};

} // namespace zund
