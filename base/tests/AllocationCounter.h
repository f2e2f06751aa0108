#pragma once
// A counting global operator new for tests that show a path allocates nothing. Include it in exactly one
// file of a test program: it replaces the program's operator new and delete (libraries' C++ allocations
// count too, so let a driver set itself up before counting).
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace zund::testing {

inline std::atomic<uint64_t> g_allocationCount{0};

// Allocations through operator new since the program started.
inline uint64_t allocationCount() { return g_allocationCount.load(std::memory_order_relaxed); }

} // namespace zund::testing

void* operator new(std::size_t size) {
    zund::testing::g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    zund::testing::g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The nothrow forms too: they pair with the delete below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    zund::testing::g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    zund::testing::g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
