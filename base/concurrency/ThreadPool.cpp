/*
 * Runs submitted jobs on a fixed set of worker threads that share one recursive pool mutex. Submit
 * either hands a job straight to a worker popped from the idle list and wakes it, or appends it to
 * a ring queue that grows on demand. A worker that finishes a job calls TakeNextJob, which gives
 * it the oldest queued job or puts it back on the idle list. Initialize must succeed before Submit
 * does anything. Shutdown, which the destructor also runs, stops and joins the workers and resets
 * every array and count, so Initialize may run again.
 */
#include "base/concurrency/ThreadPool.h"

#include "base/Format.h"
#include "base/concurrency/Clock.h"
#include "base/concurrency/RecursiveMutex.h"

#include <cstring>
#include <new>

namespace zund::concurrency {

namespace {

// Holds the 14-letter default prefix, two decimal digits and the terminator.
constexpr std::uint32_t kDefaultWorkerNameSize = 17;

} // namespace

ThreadPool::Worker::Worker(ThreadPool* owner, std::uint32_t workerIndex) : pool(owner), index(workerIndex) {
    thread.Init();
    pthread_cond_init(&wakeCondition, nullptr);
}

// Joining first means the worker loop has left its last wait on wakeCondition before the condition
// is destroyed.
ThreadPool::Worker::~Worker() {
    thread.Join();
    pthread_cond_destroy(&wakeCondition);
}

// The pool mutex is held at all times except while a job runs and while the counter is
// incremented, so job and stop are only ever read under it.
int ThreadPool::Worker::Run() {
    ThreadPool* owner = pool;
    pthread_mutex_lock(&owner->mutex_);
    for (;;) {
        // Submit or TakeNextJob makes job non-empty; the condition is re-checked after each wake,
        // so a spurious wake-up goes back to waiting.
        while (job.IsEmpty() && !stop) {
            pthread_cond_wait(&wakeCondition, &owner->mutex_);
        }
        // Stop is checked before the job runs, so a job that was handed over but not yet started
        // when Shutdown ran is dropped.
        if (stop) {
            pthread_mutex_unlock(&owner->mutex_);
            return 0;
        }
        // The copy keeps this job's counter, because TakeNextJob overwrites job before the counter
        // is incremented.
        const Job current = job;
        pthread_mutex_unlock(&owner->mutex_);

        // Measure is read once per job, so the start and end readings follow the same choice even
        // if SetMeasure changes it while the job runs.
        const bool measure = owner->Measure();
        const std::uint64_t startNs = measure ? MonotonicNanoseconds() : 0;
        if (current.task != nullptr) {
            current.task->Run();
        } else {
            current.function(current.data, index);
        }
        const std::uint64_t elapsedNs = measure ? MonotonicNanoseconds() - startNs : 0;
        // Submit or TakeNextJob pointed runningOn at this worker's thread when handing the task
        // over; it is cleared once the task returns.
        if (current.task != nullptr) {
            current.task->runningOn = nullptr;
        }

        pthread_mutex_lock(&owner->mutex_);
        // Nanoseconds become microseconds, so 2,500,000 ns adds 2500; the sum is kept in 32 bits.
        busyTime += static_cast<std::uint32_t>(elapsedNs / 1000);
        // Before the counter is touched, this loads the next queued job into job, or parks this
        // worker on the idle list with an empty job.
        owner->TakeNextJob(this);
        pthread_mutex_unlock(&owner->mutex_);

        // The pool mutex is never held while a counter's mutex is taken.
        if (current.counter != nullptr) {
            current.counter->Increment();
        }
        // Relocked so that the top of the loop again checks job and stop under the mutex.
        pthread_mutex_lock(&owner->mutex_);
    }
}

// jobTakenCondition_ wakes a Submit that is waiting for memory; allIdleCondition_ wakes
// WaitUntilIdle.
ThreadPool::ThreadPool() {
    InitRecursiveMutex(&mutex_);
    pthread_cond_init(&jobTakenCondition_, nullptr);
    pthread_cond_init(&allIdleCondition_, nullptr);
}

// Shutdown joins every worker before the conditions and the mutex they wait on are destroyed.
ThreadPool::~ThreadPool() {
    Shutdown();
    pthread_cond_destroy(&allIdleCondition_);
    pthread_cond_destroy(&jobTakenCondition_);
    pthread_mutex_destroy(&mutex_);
}

Result ThreadPool::Initialize(std::uint32_t workerCount, std::uint32_t queueCapacity, const char* nameFormat,
                              std::uint32_t stackSize, std::int32_t priorityLevel,
                              std::uint64_t affinityMask) {
    // Checked before any allocation, so a bad argument leaves the pool untouched.
    if (workerCount == 0 || priorityLevel < 0 || priorityLevel >= kPriorityLevelCount) {
        return kResultInvalidArgument;
    }
    pthread_mutex_lock(&mutex_);
    // A non-null workers_ means the pool already runs.
    const bool running = workers_ != nullptr;
    pthread_mutex_unlock(&mutex_);
    if (running) {
        return kResultInvalidArgument;
    }
    measure_.store(false, std::memory_order_relaxed);

    // The allocator is remembered so that Submit's queue growth and ReleaseArrays free memory with
    // the same one.
    allocator_ = GlobalOrDefaultAllocator();
    Worker** idleList = static_cast<Worker**>(
        Allocator::Allocate(allocator_, workerCount * static_cast<std::uint32_t>(sizeof(Worker*)), 0, 0));
    Worker* workers = static_cast<Worker*>(Allocator::Allocate(
        allocator_, workerCount * static_cast<std::uint32_t>(sizeof(Worker)), alignof(Worker), 0));
    // A capacity of 0 leaves the queue unallocated; the first job that finds no idle worker makes
    // Submit allocate it.
    Job* queue = nullptr;
    if (queueCapacity != 0) {
        queue = static_cast<Job*>(Allocator::Allocate(
            allocator_, queueCapacity * static_cast<std::uint32_t>(sizeof(Job)), alignof(Job), 0));
    }
    // A failure of any one allocation frees all three, so nothing is kept on kResultOutOfMemory.
    if (idleList == nullptr || workers == nullptr || (queueCapacity != 0 && queue == nullptr)) {
        Allocator::Free(allocator_, queue);
        Allocator::Free(allocator_, workers);
        Allocator::Free(allocator_, idleList);
        return kResultOutOfMemory;
    }
    // Every worker starts idle and the idle list is in index order, so the first Submit takes the
    // worker with the highest index.
    for (std::uint32_t i = 0; i < workerCount; ++i) {
        new (&workers[i]) Worker(this, i);
        idleList[i] = &workers[i];
    }

    // All fields are set in one locked step, and Submit reads them under the same mutex.
    pthread_mutex_lock(&mutex_);
    idleList_ = idleList;
    workers_ = workers;
    workerCount_ = workerCount;
    idleCount_ = workerCount;
    queue_ = queue;
    queueCapacity_ = queueCapacity;
    queueHead_ = 0;
    queueCount_ = 0;
    shuttingDown_ = false;
    pthread_mutex_unlock(&mutex_);

    char* nameBuffer = nullptr;
    std::uint32_t nameBufferSize = 0;
    // The buffer is exactly as long as the format, so "Worker%u" gets 9 bytes.
    if (nameFormat != nullptr) {
        nameBufferSize = static_cast<std::uint32_t>(std::strlen(nameFormat)) + 1;
        nameBuffer = static_cast<char*>(Allocator::Allocate(allocator_, nameBufferSize, 0, 0));
    }
    char defaultName[kDefaultWorkerNameSize];
    for (std::uint32_t i = 0; i < workerCount; ++i) {
        const char* name = defaultName;
        if (nameBuffer != nullptr) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            FormatString(nameBuffer, nameBufferSize, nameFormat, i + 1); // a cut name is still a name
#pragma GCC diagnostic pop
            name = nameBuffer;
        } else {
            FormatString(defaultName, kDefaultWorkerNameSize, "ZundPoolWorker%u", i);
        }

        Worker* worker = &workers[i];
        // Set before Create; RunThreadable clears it when Run returns.
        worker->runningOn = &worker->thread;
        ThreadCreateParams params;
        params.name = name;
        params.stackSize = stackSize;
        params.priorityLevel = priorityLevel;
        params.affinityMask = affinityMask;
        // The worker itself is the Threadable passed to RunThreadable, which calls its Run.
        if (IsFailure(worker->thread.Create(RunThreadable, static_cast<Threadable*>(worker), &params))) {
            // Workers from i on never ran: destroy them here, then let Shutdown stop the others.
            for (std::uint32_t unused = i; unused < workerCount; ++unused) {
                workers[unused].runningOn = nullptr;
                workers[unused].pool = nullptr;
                workers[unused].~Worker();
            }
            pthread_mutex_lock(&mutex_);
            // Shrinking the counts to i makes Shutdown stop and join only workers 0 to i-1, whose
            // threads were started; ReleaseArrays then frees all three arrays.
            workerCount_ = i;
            idleCount_ = i;
            pthread_mutex_unlock(&mutex_);
            Shutdown();
            Allocator::Free(allocator_, nameBuffer);
            return kResultOutOfMemory;
        }
        // From here the worker waits on its own condition with an empty job.
        worker->thread.Start();
    }
    Allocator::Free(allocator_, nameBuffer);
    return kResultSuccess;
}

void ThreadPool::Submit(const Job* job) {
    // A null or empty job is ignored before any locking.
    if (job == nullptr || job->IsEmpty()) {
        return;
    }
    pthread_mutex_lock(&mutex_);
    // If the pool was never initialised or is shutting down, the job is silently dropped.
    if (workers_ == nullptr || shuttingDown_) {
        pthread_mutex_unlock(&mutex_);
        return;
    }
    bool hasIdle;
    for (;;) {
        // A worker goes idle only when nothing is queued, and a job is queued only when no worker
        // is idle. So with an idle worker the queue is empty, needed is 0 and the queue does not
        // grow.
        hasIdle = idleCount_ > 0;
        // Example: with 4 jobs queued, capacity 4 and no idle worker, needed is 5, so the queue
        // grows to exactly 5 entries.
        const std::uint32_t needed = queueCount_ + 1 - (hasIdle ? 1 : 0);
        if (needed <= queueCapacity_) {
            break;
        }
        Job* grown = static_cast<Job*>(Allocator::Allocate(
            allocator_, needed * static_cast<std::uint32_t>(sizeof(Job)), alignof(Job), 0));
        if (grown == nullptr) {
            // Out of memory: wait until a worker takes a queued job, which lowers queueCount_ and
            // so needed, then try again.
            pthread_cond_wait(&jobTakenCondition_, &mutex_);
            continue;
        }
        // Copies the ring into the new array in age order; with head 3 and capacity 4, slots 3, 0,
        // 1, 2 go to 0 to 3, which is why queueHead_ resets to 0.
        for (std::uint32_t i = 0; i < queueCount_; ++i) {
            grown[i] = queue_[(queueHead_ + i) % queueCapacity_];
        }
        Allocator::Free(allocator_, queue_);
        queue_ = grown;
        queueHead_ = 0;
        queueCapacity_ = needed;
    }

    if (hasIdle) {
        // Pops the highest idle slot.
        Worker* worker = idleList_[--idleCount_];
        worker->job = *job;
        if (job->task != nullptr) {
            // Set under the mutex before the worker wakes, so runningOn names the worker's thread
            // as soon as the task is handed over.
            job->task->runningOn = &worker->thread;
        }
        // Only this worker waits on its own condition.
        pthread_cond_broadcast(&worker->wakeCondition);
    } else {
        // Appended at the tail, (head + count) modulo capacity.
        queue_[(queueHead_ + queueCount_) % queueCapacity_] = *job;
        ++queueCount_;
    }
    pthread_mutex_unlock(&mutex_);
}

void ThreadPool::TakeNextJob(Worker* worker) {
    if (queueCount_ != 0) {
        worker->job = queue_[queueHead_];
        // Moves the head around the ring; the slot just taken becomes free for Submit.
        queueHead_ = (queueHead_ + 1) % queueCapacity_;
        --queueCount_;
        // Submit waits on this condition only after it failed to grow the queue while no worker
        // was idle; the job just taken frees a slot for it.
        if (idleCount_ == 0) {
            pthread_cond_broadcast(&jobTakenCondition_);
        }
        if (worker->job.task != nullptr) {
            worker->job.task->runningOn = &worker->thread;
        }
        return;
    }
    // Nothing is queued, so this worker goes idle with an empty job and Run waits again.
    worker->job = Job{};
    idleList_[idleCount_++] = worker;
    // The last worker to go idle wakes WaitUntilIdle.
    if (idleCount_ == workerCount_) {
        if (Measure()) {
            // Rewrites the idle list as workers_[0] to workers_[n-1], so while measuring each
            // burst of work starts again from the worker with the highest index.
            for (std::uint32_t i = 0; i < workerCount_; ++i) {
                idleList_[i] = &workers_[i];
            }
        }
        pthread_cond_broadcast(&allIdleCondition_);
    }
}

void ThreadPool::WaitUntilIdle() {
    pthread_mutex_lock(&mutex_);
    // Returns at once for a pool that does not run, where both counts are 0; queued jobs keep
    // workers busy, so it waits for those too.
    while (idleCount_ != workerCount_) {
        pthread_cond_wait(&allIdleCondition_, &mutex_);
    }
    pthread_mutex_unlock(&mutex_);
}

void ThreadPool::Shutdown() {
    pthread_mutex_lock(&mutex_);
    // Copied under the mutex so that the unlocked join loop uses the array and count as they
    // stood.
    Worker* workers = workers_;
    const std::uint32_t workerCount = workerCount_;
    if (workers != nullptr) {
        shuttingDown_ = true;
        // With the queue emptied, a worker that finishes its job goes idle, sees stop and exits.
        queueCount_ = 0;
        queueHead_ = 0;
        for (std::uint32_t i = 0; i < workerCount; ++i) {
            workers[i].stop = true;
            pthread_cond_broadcast(&workers[i].wakeCondition);
        }
    }
    pthread_mutex_unlock(&mutex_);

    // Joined without the mutex: a worker finishing its job needs it.
    for (std::uint32_t i = 0; i < workerCount && workers != nullptr; ++i) {
        // Destroying each worker joins its thread.
        workers[i].~Worker();
    }

    pthread_mutex_lock(&mutex_);
    // Frees the arrays and zeroes every count, which also clears shuttingDown_; on a pool that
    // never ran it only resets the fields.
    ReleaseArrays();
    pthread_mutex_unlock(&mutex_);
}

void ThreadPool::ReleaseArrays() {
    // The allocator is null before the first Initialize; the pointers are cleared in either case.
    if (allocator_ != nullptr) {
        Allocator::Free(allocator_, workers_);
        Allocator::Free(allocator_, idleList_);
        Allocator::Free(allocator_, queue_);
    }
    workers_ = nullptr;
    idleList_ = nullptr;
    queue_ = nullptr;
    workerCount_ = 0;
    idleCount_ = 0;
    queueCapacity_ = 0;
    queueHead_ = 0;
    queueCount_ = 0;
    shuttingDown_ = false;
}

// Each accessor reads one field under the mutex, so the value it returns held at that moment and
// may change straight after.
std::uint32_t ThreadPool::WorkerCount() {
    pthread_mutex_lock(&mutex_);
    const std::uint32_t value = workerCount_;
    pthread_mutex_unlock(&mutex_);
    return value;
}

std::uint32_t ThreadPool::IdleCount() {
    pthread_mutex_lock(&mutex_);
    const std::uint32_t value = idleCount_;
    pthread_mutex_unlock(&mutex_);
    return value;
}

std::uint32_t ThreadPool::QueueCount() {
    pthread_mutex_lock(&mutex_);
    const std::uint32_t value = queueCount_;
    pthread_mutex_unlock(&mutex_);
    return value;
}

std::uint32_t ThreadPool::QueueCapacity() {
    pthread_mutex_lock(&mutex_);
    const std::uint32_t value = queueCapacity_;
    pthread_mutex_unlock(&mutex_);
    return value;
}

std::uint32_t ThreadPool::WorkerBusyMicroseconds(std::uint32_t workerIndex) {
    pthread_mutex_lock(&mutex_);
    // An index at or past the worker count gives 0, as does any index on a pool that does not run.
    const std::uint32_t value = workerIndex < workerCount_ ? workers_[workerIndex].busyTime : 0;
    pthread_mutex_unlock(&mutex_);
    return value;
}

std::int32_t ThreadPool::IdleWorkerAt(std::uint32_t slot) {
    pthread_mutex_lock(&mutex_);
    // Slots run from 0 to idleCount_ - 1; the value returned is the worker's index, not the slot.
    const std::int32_t value = slot < idleCount_ ? static_cast<std::int32_t>(idleList_[slot]->index) : -1;
    pthread_mutex_unlock(&mutex_);
    return value;
}

} // namespace zund::concurrency
