#pragma once

#include "base/Result.h"
#include "base/concurrency/Event.h"
#include "base/concurrency/Thread.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace zund::concurrency {

// The owner of a timer: the queue signals its event each time the timer falls due. The owner keeps itself
// alive while its timer is in the queue.
struct Timer {
    Event event;
};

// One background thread with a deadline-ordered ring of timers. Due timers have their event signalled;
// periodic ones are put back at their first deadline after now, so missed periods are skipped, not made up.
// The ring, head and count are touched only under the mutex.
class TimerQueue {
public:
    static constexpr std::uint32_t kCapacity = 32;

    struct Entry {
        Timer* target;
        std::uint64_t deadline; // nanoseconds on CLOCK_MONOTONIC
        std::uint64_t period;   // nanoseconds; 0 for a one-shot timer
    };

    // Mutex, thread object, wake event (auto-reset) and an empty ring; no thread yet.
    TimerQueue();
    // Stops and joins the thread when one runs.
    ~TimerQueue();
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    // The library start's queue: allocated, its thread "TimerQueue" (level 16) created and started. A thread
    // that cannot be created is not reported; the queue then never runs. Null without memory.
    static TimerQueue* Create();
    // Stops the thread, joins it and releases the queue.
    static void Destroy(TimerQueue* queue);

    // Creates and starts the queue thread.
    Result StartThread();

    // Adds a timer from outside the queue thread. Equal deadlines keep the order in which they were added.
    // 0x80000007 when the ring already holds 32 timers, 0x80000004 for a null target.
    Result Add(Timer* target, std::uint64_t deadline, std::uint64_t period);
    // With the mutex held: puts the entry at a ring position (0 = earliest); position 0 signals the wake
    // event so that the thread recomputes its wait.
    void Insert(const Entry* entry, std::uint32_t position);
    // One pass of the thread at time now: signals every due timer, re-arms the periodic ones and returns the
    // wait until the earliest deadline (kWaitForever when the ring is empty).
    std::uint64_t ServeDueTimers(std::uint64_t now);
    // The ring position at which a timer with this deadline goes: after every timer due at or before it.
    std::uint32_t PositionFor(std::uint64_t deadline) const;
    // The timer at a ring position (0 = earliest), mutex held.
    const Entry& At(std::uint32_t position) const { return ring[(head + position) % kCapacity]; }

    static int ThreadMain(void* queue);

    pthread_mutex_t mutex; // recursive
    Thread thread;
    Event wakeEvent;
    std::uint32_t head = 0;
    std::uint32_t count = 0;
    Entry ring[kCapacity] = {};
    std::atomic<std::uint32_t> stop{0};
};

} // namespace zund::concurrency
