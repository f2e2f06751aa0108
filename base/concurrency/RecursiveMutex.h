#pragma once

#include <pthread.h>

namespace zund::concurrency {

// Initialises a mutex that the holding thread may lock again (PTHREAD_MUTEX_RECURSIVE).
void InitRecursiveMutex(pthread_mutex_t* mutex);

} // namespace zund::concurrency
