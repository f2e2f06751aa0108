/*
 * Tracks finished jobs with a mutex-guarded count that only rises; Increment wakes every waiter,
 * and each WaitFor rechecks its own target.
 */
#include "base/concurrency/JobCounter.h"

namespace zund::concurrency {

JobCounter::JobCounter() {
    pthread_mutex_init(&mutex_, nullptr);
    pthread_cond_init(&condition_, nullptr);
}

JobCounter::~JobCounter() {
    pthread_cond_destroy(&condition_);
    pthread_mutex_destroy(&mutex_);
}

void JobCounter::Increment() {
    pthread_mutex_lock(&mutex_);
    ++count_;
    pthread_cond_broadcast(&condition_);
    pthread_mutex_unlock(&mutex_);
}

std::uint32_t JobCounter::Count() {
    pthread_mutex_lock(&mutex_);
    const std::uint32_t count = count_;
    pthread_mutex_unlock(&mutex_);
    return count;
}

void JobCounter::WaitFor(std::uint32_t target) {
    pthread_mutex_lock(&mutex_);
    // Waiters may hold different targets, so each one loops until its own is met; a target of 0,
    // or one already reached, returns at once.
    while (count_ < target) {
        pthread_cond_wait(&condition_, &mutex_);
    }
    pthread_mutex_unlock(&mutex_);
}

} // namespace zund::concurrency
