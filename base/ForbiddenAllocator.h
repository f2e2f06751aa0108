#pragma once

#include "base/Allocator.h"

namespace zund {

// An allocator that refuses every request, for places that must not allocate.
class ForbiddenAllocator : public Allocator {
public:
    constexpr ForbiddenAllocator() = default;
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override;
    void Free(void* block) override;
};

} // namespace zund
