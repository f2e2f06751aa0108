#pragma once

#include <cstdint>
#include <pthread.h>

namespace zund::concurrency {

// Counts finished pool jobs: every job that names the counter adds one when it has run.
class JobCounter {
public:
    JobCounter();
    ~JobCounter();
    JobCounter(const JobCounter&) = delete;
    JobCounter& operator=(const JobCounter&) = delete;

    // Adds one and wakes every waiter.
    void Increment();
    std::uint32_t Count();
    // Returns once the count has reached the target.
    void WaitFor(std::uint32_t target);

private:
    pthread_mutex_t mutex_;
    pthread_cond_t condition_;
    std::uint32_t count_ = 0;
};

} // namespace zund::concurrency
