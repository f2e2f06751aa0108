#pragma once

#include "base/Result.h"

#include <pthread.h>

namespace zund::concurrency {

// An object kept in a thread's storage block. The thread-exit teardown calls OnThreadExit, the third
// virtual operation, once when the thread ends; the block does not own or destroy the object.
class ThreadStorageObject {
public:
    virtual ~ThreadStorageObject() = default;
    virtual void OnThreadExit() = 0;
};

// The value of the storage key for each thread that has storage: an array of registered objects,
// {begin, end, capacityEnd}, taken from the default allocator (empty when created).
struct ThreadStorageBlock {
    ThreadStorageObject** begin = nullptr;
    ThreadStorageObject** end = nullptr;
    ThreadStorageObject** capacityEnd = nullptr;
};

// The process's storage key, null while thread storage is off. The library start publishes it; every
// library thread started afterwards gets a block.
pthread_key_t* ThreadStorageKey();
void SetThreadStorageKey(pthread_key_t* key);

// Gives the calling thread an empty block as its value of the key (replacing any earlier value).
// 0x80000007 when the block cannot be allocated; nothing is set then.
Result InitThreadStorage(pthread_key_t* key);
// Calls the thread-exit operation of every registered object (the array is re-read after each call, since
// a call may change it), frees the array and the block, and clears the thread's value. No block: nothing.
void ReleaseThreadStorage(pthread_key_t* key);
// The calling thread's block under the key, or null.
ThreadStorageBlock* CurrentThreadStorageBlock(pthread_key_t* key);

} // namespace zund::concurrency
