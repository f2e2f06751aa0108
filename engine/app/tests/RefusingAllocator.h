#pragma once

#include "base/Allocator.h"

#include <cstdint>

namespace dwen::testing {

// The default allocator, refusing blocks of one size, so that one chosen allocation fails.
class RefusingAllocator final : public zund::Allocator {
public:
    explicit RefusingAllocator(std::uint32_t refusedSize) : refusedSize_(refusedSize) {}
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override {
        if (size == refusedSize_) {
            return nullptr;
        }
        return zund::Allocator::Allocate(zund::g_defaultAllocator, size, alignment, flags);
    }
    void Free(void* block) override { zund::Allocator::Free(zund::g_defaultAllocator, block); }

private:
    std::uint32_t refusedSize_;
};

} // namespace dwen::testing
