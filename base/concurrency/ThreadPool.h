#pragma once

#include "base/Allocator.h"
#include "base/Result.h"
#include "base/concurrency/JobCounter.h"
#include "base/concurrency/Thread.h"
#include "base/concurrency/Threadable.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace zund::concurrency {

// A fixed set of named worker threads taking jobs from a growable first-in first-out queue. Idle workers
// get a job handed to them directly; a worker that finishes takes the next queued job without going idle.
// One recursive mutex guards the queue, the idle list and every worker's current job, so a caller that
// already holds it may Submit.
class ThreadPool {
public:
    using JobFunction = void (*)(void* data, std::uint32_t workerIndex);

    // A task (Threadable) or, when task is null, a function job. Empty when both are null.
    struct Job {
        Threadable* task = nullptr;
        JobFunction function = nullptr;
        void* data = nullptr;
        JobCounter* counter = nullptr; // incremented once the job has run

        bool IsEmpty() const { return task == nullptr && function == nullptr; }
    };

    class Worker : public Threadable {
    public:
        explicit Worker(ThreadPool* owner, std::uint32_t workerIndex);
        // Joins the thread (a running job finishes first).
        ~Worker() override;
        // The worker loop: waits for a job, runs it and goes on with queued jobs until stopped.
        int Run() override;

        Thread thread;
        Job job;
        pthread_cond_t wakeCondition;
        ThreadPool* pool;
        bool stop = false;
        std::uint32_t busyTime = 0; // microseconds, grows only while measuring
        std::uint32_t index : 24;   // passed to function jobs
    };

    ThreadPool();
    // Shuts the pool down when it runs.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Starts workerCount workers, all idle, and a queue of queueCapacity jobs. Worker i is named by the
    // format with i + 1, or "ZundPoolWorker<i>" without a format. 0x80000004 for no workers, a level outside
    // 0-31 or a pool that already runs; 0x80000007 (everything undone) when memory or a thread cannot be had.
    Result Initialize(std::uint32_t workerCount, std::uint32_t queueCapacity, const char* nameFormat,
                      std::uint32_t stackSize, std::int32_t priorityLevel, std::uint64_t affinityMask);
    // Hands the job to the idle worker in the highest idle slot, or queues it; grows a full queue by exactly
    // one entry, waiting for a worker to take a job when that memory cannot be had. A pool that does not
    // run drops the job.
    void Submit(const Job* job);
    // Returns when every worker is idle.
    void WaitUntilIdle();
    // Drops queued jobs without running them, lets running jobs finish, joins and destroys the workers and
    // releases the arrays. The pool may be initialised again.
    void Shutdown();

    // While set, each job's run time is added to its worker's busy time and the idle list is put back in
    // worker order whenever all workers are idle. Initialize clears it.
    void SetMeasure(bool measure) { measure_.store(measure, std::memory_order_relaxed); }
    bool Measure() const { return measure_.load(std::memory_order_relaxed); }

    std::uint32_t WorkerCount();
    std::uint32_t IdleCount();
    std::uint32_t QueueCount();
    std::uint32_t QueueCapacity();
    std::uint32_t WorkerBusyMicroseconds(std::uint32_t workerIndex);
    // The worker in an idle-list slot, or -1 for a slot above the idle count.
    std::int32_t IdleWorkerAt(std::uint32_t slot);

private:
    // Mutex held: the next queued job into the worker (or the worker onto the idle list).
    void TakeNextJob(Worker* worker);
    void ReleaseArrays();

    Worker** idleList_ = nullptr;
    std::uint32_t idleCount_ = 0;
    Worker* workers_ = nullptr;
    std::uint32_t workerCount_ = 0;
    std::uint32_t queueCapacity_ = 0;
    // A ring: the oldest job at queueHead_. Taking the oldest costs nothing whatever the queue's length.
    Job* queue_ = nullptr;
    std::uint32_t queueHead_ = 0;
    std::uint32_t queueCount_ = 0;
    // Set by Shutdown while it stops the workers: Submit then drops jobs.
    bool shuttingDown_ = false;
    // The allocator the arrays came from (global, or default while the global one is null).
    Allocator* allocator_ = nullptr;
    pthread_mutex_t mutex_;
    pthread_cond_t jobTakenCondition_;
    pthread_cond_t allIdleCondition_;
    std::atomic<bool> measure_{false};
};

} // namespace zund::concurrency
