/*
 * Builds the event from a pthread mutex, a condition bound to the monotonic clock and a signalled
 * flag. Signal sets the flag and wakes waiters, Wait takes the flag in auto-reset mode, and Reset
 * clears it. All three do nothing, or fail, until Init has run.
 */
#include "base/concurrency/Event.h"

#include "base/concurrency/Clock.h"

#include <cerrno>
#include <ctime>

namespace zund::concurrency {

Event::~Event() {
    if (initialised_) {
        pthread_cond_destroy(&condition_);
        pthread_mutex_destroy(&mutex_);
    }
}

Result Event::Init(std::uint32_t mode) {
    // A second Init keeps the existing mutex and condition and only resets the mode and the flag
    // under the lock.
    if (initialised_) {
        pthread_mutex_lock(&mutex_);
        autoReset_ = mode == kAutoReset;
        signalled_ = false;
        pthread_mutex_unlock(&mutex_);
        return kResultSuccess;
    }
    pthread_mutex_init(&mutex_, nullptr);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // Timed waits build their deadline from MonotonicNanoseconds, so the condition must measure on
    // that same clock.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&condition_, &attributes);
    pthread_condattr_destroy(&attributes);
    autoReset_ = mode == kAutoReset;
    signalled_ = false;
    initialised_ = true;
    return kResultSuccess;
}

void Event::Signal() {
    if (!initialised_) {
        return;
    }
    pthread_mutex_lock(&mutex_);
    signalled_ = true;
    // One waiter consumes an auto-reset event, so waking one is enough; a manual-reset event stays
    // set for all of them.
    if (autoReset_) {
        pthread_cond_signal(&condition_);
    } else {
        pthread_cond_broadcast(&condition_);
    }
    pthread_mutex_unlock(&mutex_);
}

void Event::Reset() {
    if (!initialised_) {
        return;
    }
    pthread_mutex_lock(&mutex_);
    signalled_ = false;
    pthread_mutex_unlock(&mutex_);
}

bool Event::Wait(std::uint64_t timeoutNs) {
    if (!initialised_) {
        return false;
    }
    if (timeoutNs == kWaitPoll) {
        if (pthread_mutex_trylock(&mutex_) != 0) {
            return false;
        }
        const bool signalled = signalled_;
        if (signalled && autoReset_) {
            signalled_ = false;
        }
        pthread_mutex_unlock(&mutex_);
        return signalled;
    }

    pthread_mutex_lock(&mutex_);
    const std::uint64_t now = MonotonicNanoseconds();
    // A deadline past the clock's range is no deadline at all.
    const bool unlimited = timeoutNs == kWaitForever || timeoutNs > ~std::uint64_t{0} - now;
    if (unlimited) {
        while (!signalled_) {
            pthread_cond_wait(&condition_, &mutex_);
        }
    } else {
        // For example, a now of 5,000,000,000 and a timeout of 1,500,000,000 ns give tv_sec 6 and
        // tv_nsec 500,000,000.
        const std::uint64_t deadlineNs = now + timeoutNs;
        timespec deadline;
        deadline.tv_sec = static_cast<time_t>(deadlineNs / 1000000000u);
        deadline.tv_nsec = static_cast<long>(deadlineNs % 1000000000u);
        while (!signalled_) {
            if (pthread_cond_timedwait(&condition_, &mutex_, &deadline) == ETIMEDOUT) {
                break;
            }
        }
        // A Signal that lands together with the time-out still counts.
        if (!signalled_) {
            pthread_mutex_unlock(&mutex_);
            return false;
        }
    }
    if (autoReset_) {
        signalled_ = false;
    }
    pthread_mutex_unlock(&mutex_);
    return true;
}

} // namespace zund::concurrency
