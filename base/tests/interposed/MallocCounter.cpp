/*
 * Replaces the C library's allocation functions with versions that bump a counter while counting
 * is on, then forward to glibc's __libc_ entry points. StartCountingMallocs zeroes the count and
 * turns counting on; StopCountingMallocs turns it off and returns the count. Calls from any thread
 * are counted while the flag is set. free is not counted, so the figure covers allocation calls
 * only. In sanitized builds the replacements are compiled out and MallocCounterAvailable reports
 * false.
 */
#include "base/tests/interposed/MallocCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_calls{0};

inline void Count() {
    // Relaxed ordering suffices for a plain tally. The count is only read after Stop's store has
    // turned counting off.
    if (g_counting.load(std::memory_order_relaxed)) {
        g_calls.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace

namespace zund::testing {

#if defined(CONSOLE_SANITIZED_BUILD)
bool MallocCounterAvailable() {
    return false;
}
#else
bool MallocCounterAvailable() {
    return true;
}
#endif

void StartCountingMallocs() {
    // The count is reset before counting turns on, so no calls from a previous window leak in.
    g_calls.store(0);
    g_counting.store(true);
}

std::uint64_t StopCountingMallocs() {
    g_counting.store(false);
    return g_calls.load();
}

} // namespace zund::testing

#if !defined(CONSOLE_SANITIZED_BUILD)
// glibc's own implementations, which the replacements below forward to.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    Count();
    return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

// aligned_alloc shares memalign's forwarding and its count.
void* aligned_alloc(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) {
    Count();
    // Alignment must be a nonzero power of two and a multiple of the pointer size. With 8-byte
    // pointers, 16 passes, while 12 and 4 return EINVAL. On either error *block is left untouched.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0) {
        return EINVAL;
    }
    void* result = __libc_memalign(alignment, size);
    if (result == nullptr) {
        return ENOMEM;
    }
    *block = result;
    return 0;
}

void free(void* block) {
    __libc_free(block);
}
}
#endif
