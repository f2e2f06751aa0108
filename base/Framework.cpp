/*
 * Brings the library's process-wide state up and down. FrameworkStart runs the flag-selected steps
 * in a fixed order and records the flags. FrameworkStop reverses those steps using the recorded
 * flags. The file-level globals hold this state, and the small accessors at the end read it back.
 */
#include "base/Framework.h"

#include "base/Allocator.h"
#include "base/ConsoleColour.h"
#include "base/CrashHandler.h"
#include "base/Log.h"
#include "base/MallocAllocator.h"
#include "base/concurrency/ThreadStorage.h"
#include "base/concurrency/TimerQueue.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace zund {

namespace {

constexpr std::uint64_t kNanosecondsPerSecond = 1000000000;

bool g_started = false;
FrameworkInitFlags g_flags = 0;
bool g_startGuard = false;
pthread_key_t g_fiberKeyValue;
pthread_key_t* g_fiberKey = nullptr;
concurrency::TimerQueue* g_timerQueue = nullptr;
bool g_timeBaseValid = false;
std::uint64_t g_timeBaseTicksPerSecond = 0;

// The start's thread storage: the key in one word from the default allocator, and the starting thread's
// block. Any failure here ends the process.
void StartThreadStorage() {
    // The key lives in a block from the default allocator rather than in a static. It is published
    // through SetThreadStorageKey, so StopThreadStorage can find it again through
    // ThreadStorageKey.
    pthread_key_t* key = static_cast<pthread_key_t*>(
        Allocator::Allocate(g_defaultAllocator, sizeof(pthread_key_t), alignof(pthread_key_t), 0));
    if (key == nullptr) {
        std::abort();
    }
    if (pthread_key_create(key, nullptr) != 0) {
        Allocator::Free(g_defaultAllocator, key);
        concurrency::SetThreadStorageKey(nullptr);
        std::abort();
    }
    concurrency::SetThreadStorageKey(key);
    // InitThreadStorage sets up the starting thread's block under the new key.
    if (IsFailure(concurrency::InitThreadStorage(key))) {
        std::abort();
    }
}

void StopThreadStorage() {
    pthread_key_t* key = concurrency::ThreadStorageKey();
    if (key == nullptr) {
        return;
    }
    // Per-thread data is released before the key is deleted. The key's word is freed last, after
    // the key has been unpublished.
    concurrency::ReleaseThreadStorage(key);
    pthread_key_delete(*key);
    concurrency::SetThreadStorageKey(nullptr);
    Allocator::Free(g_defaultAllocator, key);
}

} // namespace

bool FrameworkStart(FrameworkInitFlags flags) {
    // A second start is refused without touching any state.
    if (g_started) {
        return false;
    }
    g_flags = flags;
    EnableLogLock();
    DetectConsoleColours();
    // Reset to the static malloc allocator, since the non-const global may have been reassigned
    // after static initialisation.
    g_defaultAllocator = &StaticMallocAllocator();

    // SIG_DFL stands in for the previous handler; it is restored only when flag 8 installed a
    // handler.
    void (*previousSegvHandler)(int) = SIG_DFL;
    if (flags & kFrameworkCrashHandler) {
        previousSegvHandler = InstallCrashHandler();
    }
    if (flags & kFrameworkThreadStorage) {
        StartThreadStorage();
    }
    if (flags & kFrameworkTimeBase) {
        g_timeBaseTicksPerSecond = kNanosecondsPerSecond;
        g_timeBaseValid = true;
    }
    if (flags & kFrameworkStartGuard) {
        // The guard is checked after the earlier steps have run, so a refusal has to undo them.
        // The colour switch and the default allocator stay as set.
        if (g_startGuard) {
            // Refused: nothing of this start stays behind.
            g_timeBaseValid = false;
            if (flags & kFrameworkThreadStorage) {
                StopThreadStorage();
            }
            if (flags & kFrameworkCrashHandler) {
                std::signal(SIGSEGV, previousSegvHandler);
            }
            DisableLogLock();
            g_flags = 0;
            return false;
        }
        g_startGuard = true;
    }
    if (flags & kFrameworkFiberSupport) {
        // stdout is flushed before abort, since abort does not flush stdio buffers.
        if (!(flags & kFrameworkThreadStorage)) {
            Log("Fiber support needs the thread-local-storage to be available.\n");
            std::fflush(stdout);
            std::abort();
        }
        if (pthread_key_create(&g_fiberKeyValue, nullptr) != 0) {
            std::abort();
        }
        g_fiberKey = &g_fiberKeyValue;
    }
    // The timer queue is created on every start, whatever the flags. FrameworkStop tests it for
    // null before destroying it.
    g_timerQueue = concurrency::TimerQueue::Create();
    g_started = true;
    return true;
}

void FrameworkStop() {
    if (!g_started) {
        return;
    }
    // Teardown runs in reverse of the start: the timer queue first, then the fiber key, then
    // thread storage.
    if (g_timerQueue != nullptr) {
        concurrency::TimerQueue::Destroy(g_timerQueue);
        g_timerQueue = nullptr;
    }
    if (g_flags & kFrameworkFiberSupport) {
        if (g_fiberKey != nullptr) {
            pthread_key_delete(*g_fiberKey);
            g_fiberKey = nullptr;
        }
    }
    if (g_flags & kFrameworkThreadStorage) {
        StopThreadStorage();
    }
    if (g_flags & kFrameworkStartGuard) {
        g_startGuard = false;
    }
    if (g_flags & kFrameworkTimeBase) {
        g_timeBaseValid = false;
    }
    g_flags = 0;
    // The lock's word is static storage: a thread that still holds the pointer keeps a valid lock.
    DisableLogLock();
    // g_started is cleared last, so a new FrameworkStart is accepted only after every step above
    // has run.
    g_started = false;
}

bool FrameworkStarted() {
    return g_started;
}

FrameworkInitFlags FrameworkFlags() {
    return g_flags;
}

concurrency::TimerQueue* FrameworkTimerQueue() {
    return g_timerQueue;
}

pthread_key_t* FiberKey() {
    return g_fiberKey;
}

bool StartGuardSet() {
    return g_startGuard;
}

// Direct control of the guard for programs that start without flag 4. A later start with flag 4
// reads the value set here.
void SetStartGuard(bool set) {
    g_startGuard = set;
}

bool TimeBaseValid() {
    return g_timeBaseValid;
}

std::uint64_t TimeBaseTicksPerSecond() {
    return g_timeBaseTicksPerSecond;
}

} // namespace zund
