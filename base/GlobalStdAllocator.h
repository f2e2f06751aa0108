#pragma once

#include "base/Allocator.h"

#include <cstddef>
#include <cstdint>

namespace dwen {

// Aborts the process: the adaptor has no failure path, so containers never see a null block.
[[noreturn]] void AbortStdAllocation(std::size_t count, std::size_t elementSize);

// The standard-library allocator adaptor of the engine's containers, over the global allocator.
template <class T> class GlobalStdAllocator {
public:
    using value_type = T;

    GlobalStdAllocator() noexcept = default;
    template <class U> GlobalStdAllocator(const GlobalStdAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        zund::Allocator* allocator = zund::g_globalAllocator;
        // Sizes reach the allocator as 32 bits; a larger request must not wrap into a small block.
        if (allocator == nullptr || count > UINT32_MAX / sizeof(T)) {
            AbortStdAllocation(count, sizeof(T));
        }
        // 0 asks for the allocator's default alignment; over-aligned types ask for their own.
        constexpr std::uint32_t alignment = alignof(T) > alignof(std::max_align_t) ? alignof(T) : 0;
        void* block =
            zund::Allocator::Allocate(allocator, static_cast<std::uint32_t>(count * sizeof(T)), alignment, 0);
        if (block == nullptr) {
            AbortStdAllocation(count, sizeof(T));
        }
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t) noexcept {
        if (block != nullptr) {
            zund::Allocator::Free(zund::g_globalAllocator, block);
        }
    }

    template <class U> bool operator==(const GlobalStdAllocator<U>&) const noexcept { return true; }
};

} // namespace dwen
