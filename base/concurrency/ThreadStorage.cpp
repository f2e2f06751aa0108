/*
 * Keeps a process-wide pointer to the thread storage key, and creates and tears down each thread's
 * ThreadStorageBlock under that key, all memory coming from the default allocator.
 */
#include "base/concurrency/ThreadStorage.h"

#include "base/Allocator.h"

#include <atomic>
#include <cstddef>
#include <new>

namespace zund::concurrency {

namespace {

std::atomic<pthread_key_t*> g_threadStorageKey{nullptr};

} // namespace

pthread_key_t* ThreadStorageKey() {
    // Acquire pairs with the release store in SetThreadStorageKey, so a reader that sees the
    // pointer also sees the key it points to as already set up.
    return g_threadStorageKey.load(std::memory_order_acquire);
}

void SetThreadStorageKey(pthread_key_t* key) {
    g_threadStorageKey.store(key, std::memory_order_release);
}

Result InitThreadStorage(pthread_key_t* key) {
    void* memory =
        Allocator::Allocate(g_defaultAllocator, sizeof(ThreadStorageBlock), alignof(ThreadStorageBlock), 0);
    if (memory == nullptr) {
        return kResultOutOfMemory;
    }
    pthread_setspecific(*key, new (memory) ThreadStorageBlock());
    return kResultSuccess;
}

void ReleaseThreadStorage(pthread_key_t* key) {
    ThreadStorageBlock* block = CurrentThreadStorageBlock(key);
    if (block == nullptr) {
        return;
    }
    // The bound is recomputed on every pass, so objects that an OnThreadExit call adds or removes
    // are taken into account.
    for (std::ptrdiff_t index = 0; index < block->end - block->begin; ++index) {
        ThreadStorageObject* object = block->begin[index];
        if (object != nullptr) {
            object->OnThreadExit();
        }
    }
    Allocator::Free(g_defaultAllocator, block->begin);
    Allocator::Free(g_defaultAllocator, block);
    // Clearing the value keeps a later CurrentThreadStorageBlock from returning the freed block.
    pthread_setspecific(*key, nullptr);
}

ThreadStorageBlock* CurrentThreadStorageBlock(pthread_key_t* key) {
    return static_cast<ThreadStorageBlock*>(pthread_getspecific(*key));
}

} // namespace zund::concurrency
