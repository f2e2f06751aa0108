/*
 * Runs one background thread that signals each timer's event once its deadline passes, keeping up
 * to 32 entries in a ring sorted by deadline. Add and the thread's ServeDueTimers both insert
 * through PositionFor and Insert under the recursive mutex. An insert at the front signals the
 * auto-reset wake event, so the thread recomputes its timeout. Create must be used, or StartThread
 * called, before any timer fires.
 */
#include "base/concurrency/TimerQueue.h"

#include "base/concurrency/Clock.h"
#include "base/concurrency/RecursiveMutex.h"

#include <new>

namespace zund::concurrency {

TimerQueue::TimerQueue() {
    InitRecursiveMutex(&mutex);
    thread.Init();
    wakeEvent.Init(Event::kAutoReset);
}

TimerQueue::~TimerQueue() {
    // Stop is set before the signal, so the woken thread sees it and returns instead of serving
    // timers; Join then waits for that return.
    stop.store(1, std::memory_order_release);
    wakeEvent.Signal();
    thread.Join();
    pthread_mutex_destroy(&mutex);
}

TimerQueue* TimerQueue::Create() {
    TimerQueue* queue = new (std::nothrow) TimerQueue();
    if (queue != nullptr) {
        queue->StartThread();
    }
    return queue;
}

void TimerQueue::Destroy(TimerQueue* queue) {
    delete queue;
}

Result TimerQueue::StartThread() {
    ThreadCreateParams params;
    params.name = "TimerQueue";
    params.stackSize = 0;
    params.priorityLevel = kNormalPriorityLevel;
    params.affinityMask = 0;
    const Result result = thread.Create(ThreadMain, this, &params);
    if (IsFailure(result)) {
        return result;
    }
    thread.Start();
    return kResultSuccess;
}

std::uint32_t TimerQueue::PositionFor(std::uint64_t deadline) const {
    // A deadline at or after the last one is appended directly. Otherwise the scan stops inside
    // the ring, because the last deadline is larger. For example, deadlines 10, 20, 20, 30 and a
    // new 20 give position 3.
    if (count == 0 || deadline >= At(count - 1).deadline) {
        return count;
    }
    std::uint32_t position = 0;
    while (At(position).deadline <= deadline) {
        ++position;
    }
    return position;
}

Result TimerQueue::Add(Timer* target, std::uint64_t deadline, std::uint64_t period) {
    if (target == nullptr) {
        return kResultInvalidArgument;
    }
    pthread_mutex_lock(&mutex);
    if (count == kCapacity) {
        pthread_mutex_unlock(&mutex);
        return kResultOutOfMemory;
    }
    const Entry entry{target, deadline, period};
    Insert(&entry, PositionFor(deadline));
    pthread_mutex_unlock(&mutex);
    return kResultSuccess;
}

void TimerQueue::Insert(const Entry* entry, std::uint32_t position) {
    if (count == kCapacity || position > count) {
        return;
    }
    // Shifts entries one slot towards the back, starting from the last, to open the position.
    for (std::uint32_t i = count; i > position; --i) {
        ring[(head + i) % kCapacity] = ring[(head + i - 1) % kCapacity];
    }
    ring[(head + position) % kCapacity] = *entry;
    ++count;
    if (position == 0) {
        wakeEvent.Signal();
    }
}

std::uint64_t TimerQueue::ServeDueTimers(std::uint64_t now) {
    pthread_mutex_lock(&mutex);
    std::uint64_t wait = kWaitForever;
    while (count != 0) {
        Entry entry = ring[head];
        if (now < entry.deadline) {
            wait = entry.deadline - now;
            break;
        }
        head = (head + 1) % kCapacity;
        --count;
        entry.target->event.Signal();
        if (entry.period == 0) {
            continue;
        }
        // Example: deadline 100, period 30 and now 175 give missed 2 and advance 90, so the new
        // deadline is 190, the first after now; the event was signalled once for all three lapsed
        // deadlines.
        const std::uint64_t missed = (now - entry.deadline) / entry.period;
        std::uint64_t advance;
        if (__builtin_mul_overflow(missed + 1, entry.period, &advance) ||
            __builtin_add_overflow(entry.deadline, advance, &entry.deadline)) {
            continue; // its next deadline lies past the clock's range: it never falls due again
        }
        Insert(&entry, PositionFor(entry.deadline));
    }
    pthread_mutex_unlock(&mutex);
    return wait;
}

int TimerQueue::ThreadMain(void* opaque) {
    TimerQueue* queue = static_cast<TimerQueue*>(opaque);
    std::uint64_t wait = kWaitForever;
    for (;;) {
        // The first wait has no limit; later waits last until the earliest deadline, unless the
        // wake event cuts them short.
        queue->wakeEvent.Wait(wait);
        if (queue->stop.load(std::memory_order_acquire) != 0) {
            return 0;
        }
        // The mutex is recursive, so ServeDueTimers can lock it again.
        pthread_mutex_lock(&queue->mutex);
        wait = queue->ServeDueTimers(MonotonicNanoseconds());
        pthread_mutex_unlock(&queue->mutex);
    }
}

} // namespace zund::concurrency
