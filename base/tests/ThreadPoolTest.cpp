/*
 * Checks ThreadPool through its public calls with jobs that block, count or record where they ran.
 * BlockingJob holds a worker until the test releases it, which lets a test fix which workers are
 * busy, fill the queue and read idle slots, queue capacity and ordering at known moments;
 * Eventually polls for states another thread reaches. Tests cover dispatch to idle workers, queue
 * growth and order, waiting for idleness, shutdown, thread names, argument checks, allocation
 * through the global allocator, Submit waiting when the queue cannot grow, busy-time measurement,
 * Threadable tasks and a 100,000-job load.
 */
#include "base/concurrency/ThreadPool.h"

#include "base/concurrency/Event.h"
#include "base/tests/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zund::concurrency::Event;
using zund::concurrency::JobCounter;
using zund::concurrency::kWaitForever;
using zund::concurrency::ThreadPool;
using zund_test::kMillisecond;
using zund_test::MonotonicNs;

constexpr std::uint32_t kWorkers = 4;

// Wraps a plain function and its data pointer as a Job, with an optional JobCounter; the other Job
// fields keep their defaults.
ThreadPool::Job FunctionJob(ThreadPool::JobFunction function, void* data, JobCounter* counter = nullptr) {
    ThreadPool::Job job;
    job.function = function;
    job.data = data;
    job.counter = counter;
    return job;
}

// A job that records which worker ran it and then waits until released.
struct BlockingJob {
    // Manual-reset events stay signalled, so started can still be waited on after the job
    // signalled it, and release lets every waiter go.
    BlockingJob() {
        started.Init(Event::kManualReset);
        release.Init(Event::kManualReset);
    }
    // Records the worker index before signalling started, so a test that saw started can read
    // worker; finished is set only after release.
    static void Run(void* data, std::uint32_t workerIndex) {
        auto* job = static_cast<BlockingJob*>(data);
        job->worker = static_cast<int>(workerIndex);
        job->started.Signal();
        job->release.Wait(kWaitForever);
        job->finished = true;
    }
    ThreadPool::Job AsJob(JobCounter* counter = nullptr) { return FunctionJob(Run, this, counter); }

    Event started;
    Event release;
    std::atomic<int> worker{-1};
    std::atomic<bool> finished{false};
};

// Polls a condition that another thread makes true.
template <class Condition> bool Eventually(Condition condition) {
    // Gives up after 5 s, polling every 1 ms, so a state that is never reached fails the assertion
    // instead of hanging the test.
    const std::uint64_t deadline = MonotonicNs() + 5000 * kMillisecond;
    while (!condition()) {
        if (MonotonicNs() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(ThreadPoolTest, FirstJobGoesToTheWorkerInTheHighestIdleSlot) {
    ThreadPool pool;
    ASSERT_EQ(pool.Initialize(kWorkers, 8, nullptr, 0, 16, 0), zund::kResultSuccess);
    EXPECT_EQ(pool.IdleCount(), kWorkers);
    BlockingJob jobs[2];
    for (BlockingJob& job : jobs) {
        const ThreadPool::Job submitted = job.AsJob();
        pool.Submit(&submitted);
    }
    EXPECT_EQ(pool.QueueCount(), 0u) << "idle workers take jobs directly";
    ASSERT_TRUE(jobs[0].started.Wait(5000 * kMillisecond));
    ASSERT_TRUE(jobs[1].started.Wait(5000 * kMillisecond));
    // Both jobs were taken directly, highest idle slot first: worker 3, then worker 2.
    EXPECT_EQ(jobs[0].worker.load(), 3);
    EXPECT_EQ(jobs[1].worker.load(), 2);
    for (BlockingJob& job : jobs) {
        job.release.Signal();
    }
    pool.WaitUntilIdle();
}

TEST(ThreadPoolTest, FullQueueGrowsByExactlyOneEntryPerSubmit) {
    ThreadPool pool;
    ASSERT_EQ(pool.Initialize(kWorkers, 2, nullptr, 0, 16, 0), zund::kResultSuccess);
    // All four workers are held, so every later job has to wait in the queue.
    BlockingJob busy[kWorkers];
    for (BlockingJob& job : busy) {
        const ThreadPool::Job submitted = job.AsJob();
        pool.Submit(&submitted);
    }
    std::atomic<int> ran{0};
    const ThreadPool::Job counted =
        FunctionJob([](void* data, std::uint32_t) { ++*static_cast<std::atomic<int>*>(data); }, &ran);
    pool.Submit(&counted);
    pool.Submit(&counted);
    EXPECT_EQ(pool.QueueCount(), 2u);
    EXPECT_EQ(pool.QueueCapacity(), 2u) << "a queue with room does not grow";
    // Capacity grows 2, 3, 4: one entry for each submit that finds the queue full.
    pool.Submit(&counted);
    EXPECT_EQ(pool.QueueCapacity(), 3u);
    pool.Submit(&counted);
    EXPECT_EQ(pool.QueueCapacity(), 4u);
    EXPECT_EQ(pool.QueueCount(), 4u);
    for (BlockingJob& job : busy) {
        job.release.Signal();
    }
    pool.WaitUntilIdle();
    EXPECT_EQ(ran.load(), 4);
}

TEST(ThreadPoolTest, QueuedJobsRunInSubmissionOrder) {
    ThreadPool pool;
    ASSERT_EQ(pool.Initialize(1, 4, nullptr, 0, 16, 0), zund::kResultSuccess);
    BlockingJob first;
    const ThreadPool::Job blocking = first.AsJob();
    pool.Submit(&blocking);
    struct Record {
        std::mutex mutex;
        std::vector<int> order;
    } record;
    struct Numbered {
        Record* record;
        int number;
    };
    std::vector<Numbered> numbered;
    for (int i = 0; i < 20; ++i) { // past the capacity, so the queue also grows while it wraps
        numbered.push_back({&record, i});
    }
    // Addresses of numbered's elements are taken only after it has stopped growing, so they stay
    // valid while the jobs run.
    for (Numbered& each : numbered) {
        const ThreadPool::Job job = FunctionJob(
            [](void* data, std::uint32_t) {
                auto* numbered = static_cast<Numbered*>(data);
                std::lock_guard<std::mutex> lock(numbered->record->mutex);
                numbered->record->order.push_back(numbered->number);
            },
            &each);
        pool.Submit(&job);
    }
    first.release.Signal();
    pool.WaitUntilIdle();
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i) {
        expected.push_back(i);
    }
    // A single worker runs the whole queue, so any reordering would show here.
    EXPECT_EQ(record.order, expected);
}

TEST(ThreadPoolTest, WaitUntilIdleReturnsOnlyWhenAllWorkersAreIdle) {
    ThreadPool pool;
    ASSERT_EQ(pool.Initialize(kWorkers, 8, nullptr, 0, 16, 0), zund::kResultSuccess);
    BlockingJob jobs[2];
    for (BlockingJob& job : jobs) {
        const ThreadPool::Job submitted = job.AsJob();
        pool.Submit(&submitted);
    }
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        pool.WaitUntilIdle();
        returned = true;
    });
    jobs[0].release.Signal();
    // Three workers are idle but job 1 still runs; 30 ms later WaitUntilIdle must still be
    // blocked.
    ASSERT_TRUE(Eventually([&] { return pool.IdleCount() == kWorkers - 1; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(returned) << "returned while a worker was busy";
    jobs[1].release.Signal();
    waiter.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(pool.IdleCount(), kWorkers);
}

TEST(ThreadPoolTest, ShutdownDropsQueuedJobsAndLetsRunningOnesFinish) {
    ThreadPool pool;
    ASSERT_EQ(pool.Initialize(1, 4, nullptr, 0, 16, 0), zund::kResultSuccess);
    JobCounter counter;
    BlockingJob running;
    const ThreadPool::Job blocking = running.AsJob(&counter);
    pool.Submit(&blocking);
    ASSERT_TRUE(running.started.Wait(5000 * kMillisecond));
    std::atomic<int> queuedRan{0};
    const ThreadPool::Job queued = FunctionJob(
        [](void* data, std::uint32_t) { ++*static_cast<std::atomic<int>*>(data); }, &queuedRan, &counter);
    pool.Submit(&queued);
    pool.Submit(&queued);
    ASSERT_EQ(pool.QueueCount(), 2u);

    // Shutdown waits for the running job, so it runs on its own thread while the test checks that
    // the queue is emptied before that job is released.
    std::thread stopper([&] { pool.Shutdown(); });
    ASSERT_TRUE(Eventually([&] { return pool.QueueCount() == 0; })) << "Shutdown did not drop the queue";
    EXPECT_FALSE(running.finished);
    running.release.Signal();
    stopper.join();
    EXPECT_TRUE(running.finished);
    EXPECT_EQ(queuedRan.load(), 0);
    EXPECT_EQ(counter.Count(), 1u) << "dropped jobs do not count";
    EXPECT_EQ(pool.WorkerCount(), 0u);
    pool.Submit(&queued); // a stopped pool drops jobs
    EXPECT_EQ(queuedRan.load(), 0);
}

TEST(ThreadPoolTest, WorkersAreNamedByTheFormatOrByNumber) {
    struct Case {
        const char* format;
        std::array<std::string, kWorkers> shown;
    } const cases[] = {
        {"Resource loading worker thread",
         {"Resource loadin", "Resource loadin", "Resource loadin", "Resource loadin"}},
        {nullptr, {"ZundPoolWorker0", "ZundPoolWorker1", "ZundPoolWorker2", "ZundPoolWorker3"}},
        {"Pool%u", {"          Pool1", "          Pool2", "          Pool3", "          Pool4"}},
    };
    for (const Case& each : cases) {
        ThreadPool pool;
        ASSERT_EQ(pool.Initialize(kWorkers, 0, each.format, 65536, 17, 0), zund::kResultSuccess);
        // Each job holds its worker until all four have reported, so every worker gets one.
        struct Probe {
            std::array<std::string, kWorkers> shown;
            std::atomic<std::uint32_t> arrived{0};
            Event release;
        } probe;
        probe.release.Init(Event::kManualReset);
        for (std::uint32_t i = 0; i < kWorkers; ++i) {
            const ThreadPool::Job job = FunctionJob(
                [](void* data, std::uint32_t index) {
                    auto* probe = static_cast<Probe*>(data);
                    // Indexed by the worker that ran the job, so each of the four entries is
                    // filled once.
                    probe->shown[index] = zund_test::CurrentKernelName();
                    ++probe->arrived;
                    probe->release.Wait(kWaitForever);
                },
                &probe);
            pool.Submit(&job);
        }
        ASSERT_TRUE(Eventually([&] { return probe.arrived.load() == kWorkers; }));
        probe.release.Signal();
        pool.WaitUntilIdle();
        const std::array<std::string, kWorkers>& shown = probe.shown;
        EXPECT_EQ(shown, each.shown) << "format " << (each.format ? each.format : "(none)");
    }
}

TEST(ThreadPoolTest, InitializeRefusesBadArgumentsAndRunsAgainAfterShutdown) {
    ThreadPool pool;
    // Refused: zero workers, and 32 in the fifth argument with two workers.
    EXPECT_EQ(pool.Initialize(0, 8, nullptr, 0, 16, 0), zund::kResultInvalidArgument);
    EXPECT_EQ(pool.Initialize(2, 8, nullptr, 0, 32, 0), zund::kResultInvalidArgument);
    EXPECT_EQ(pool.Initialize(2, 8, nullptr, 1, 16, 0), zund::kResultOutOfMemory) << "impossible stack";
    EXPECT_EQ(pool.WorkerCount(), 0u) << "a failed start is undone";
    ASSERT_EQ(pool.Initialize(2, 8, nullptr, 0, 16, 0), zund::kResultSuccess);
    EXPECT_EQ(pool.Initialize(2, 8, nullptr, 0, 16, 0), zund::kResultInvalidArgument) << "already running";
    pool.Shutdown();
    // After Shutdown the same object starts again, now with three workers.
    ASSERT_EQ(pool.Initialize(3, 8, nullptr, 0, 16, 0), zund::kResultSuccess);
    EXPECT_EQ(pool.WorkerCount(), 3u);
    std::atomic<int> ran{0};
    const ThreadPool::Job job =
        FunctionJob([](void* data, std::uint32_t) { ++*static_cast<std::atomic<int>*>(data); }, &ran);
    pool.Submit(&job);
    pool.WaitUntilIdle();
    EXPECT_EQ(ran.load(), 1);
}

TEST(ThreadPoolTest, ArraysComeFromTheGlobalAllocator) {
    zund_test::CountingAllocator counting;
    zund::g_globalAllocator = &counting;
    {
        ThreadPool pool;
        ASSERT_EQ(pool.Initialize(2, 4, "Counted %u", 0, 16, 0), zund::kResultSuccess);
        zund::g_globalAllocator = nullptr; // the pool keeps returning memory where it took it
        EXPECT_EQ(counting.allocations.load(), 4) << "idle list, workers, queue, name buffer";
        pool.Shutdown();
    }
    // After the pool is destroyed, every allocation has been freed through the counting allocator.
    EXPECT_EQ(counting.frees.load(), counting.allocations.load());
}

TEST(ThreadPoolTest, SubmitWaitsForAWorkerWhenTheQueueCannotGrow) {
    // counting is declared before pool, so it outlives the pool that keeps using it.
    zund_test::CountingAllocator counting;
    zund::g_globalAllocator = &counting;
    ThreadPool pool;
    ASSERT_EQ(pool.Initialize(1, 1, nullptr, 0, 16, 0), zund::kResultSuccess);
    zund::g_globalAllocator = nullptr;
    BlockingJob busy;
    const ThreadPool::Job blocking = busy.AsJob();
    pool.Submit(&blocking);
    std::atomic<int> ran{0};
    const ThreadPool::Job job =
        FunctionJob([](void* data, std::uint32_t) { ++*static_cast<std::atomic<int>*>(data); }, &ran);
    pool.Submit(&job); // fills the queue
    // From here the pool cannot grow its queue, which already holds its one entry.
    counting.refuse = true;
    std::atomic<bool> submitted{false};
    std::thread submitter([&] {
        pool.Submit(&job);
        submitted = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(submitted) << "Submit returned without room for the job";
    busy.release.Signal(); // the worker takes the queued job, which makes room
    submitter.join();
    pool.WaitUntilIdle();
    EXPECT_EQ(ran.load(), 2);
    // The queue never grew: Submit waited until the worker took the queued job.
    EXPECT_EQ(pool.QueueCapacity(), 1u);
    counting.refuse = false;
    pool.Shutdown();
}

TEST(ThreadPoolTest, MeasuringAddsBusyTimeAndPutsTheIdleListBackInWorkerOrder) {
    struct Case {
        bool measure;
        std::array<int, kWorkers> idleOrder;
    } const cases[] = {{false, {0, 1, 3, 2}}, {true, {0, 1, 2, 3}}};
    for (const Case& each : cases) {
        ThreadPool pool;
        ASSERT_EQ(pool.Initialize(kWorkers, 4, nullptr, 0, 16, 0), zund::kResultSuccess);
        pool.SetMeasure(each.measure);
        BlockingJob jobs[2]; // on workers 3 and 2
        for (BlockingJob& job : jobs) {
            const ThreadPool::Job submitted = job.AsJob();
            pool.Submit(&submitted);
        }
        ASSERT_TRUE(jobs[0].started.Wait(5000 * kMillisecond));
        // Worker 3 is held at least 5 ms after its job started, the lower bound its busy time is
        // checked against.
        std::this_thread::sleep_for(5ms);
        jobs[0].release.Signal(); // worker 3 goes idle first
        ASSERT_TRUE(Eventually([&] { return pool.IdleCount() == kWorkers - 1; }));
        jobs[1].release.Signal();
        pool.WaitUntilIdle();
        std::array<int, kWorkers> idleOrder;
        for (std::uint32_t slot = 0; slot < kWorkers; ++slot) {
            idleOrder[slot] = pool.IdleWorkerAt(slot);
        }
        EXPECT_EQ(idleOrder, each.idleOrder) << "measure " << each.measure;
        if (each.measure) {
            EXPECT_GE(pool.WorkerBusyMicroseconds(3), 5000u);
        } else {
            EXPECT_EQ(pool.WorkerBusyMicroseconds(3), 0u);
        }
        // Worker 0 never ran a job, so it has no busy time either way.
        EXPECT_EQ(pool.WorkerBusyMicroseconds(0), 0u);
    }
}

class RecordingTask : public zund::concurrency::Threadable {
public:
    // runningOn is read from inside Run; the test expects the pool to set it for the run and clear
    // it afterwards.
    int Run() override {
        sawRunningOn = runningOn != nullptr;
        ++runs;
        return 0;
    }
    std::atomic<bool> sawRunningOn{false};
    std::atomic<int> runs{0};
};

TEST(ThreadPoolTest, TasksRunWithRunningOnSetAndClearedAfterwards) {
    ThreadPool pool;
    ASSERT_EQ(pool.Initialize(1, 4, nullptr, 0, 16, 0), zund::kResultSuccess);
    BlockingJob busy;
    const ThreadPool::Job blocking = busy.AsJob();
    pool.Submit(&blocking);
    RecordingTask direct, queued;
    ThreadPool::Job queuedJob;
    queuedJob.task = &queued;
    // Queued, since the one worker is held by busy; directJob later finds the worker idle, so both
    // paths are covered.
    pool.Submit(&queuedJob);
    busy.release.Signal();
    pool.WaitUntilIdle();
    ThreadPool::Job directJob;
    directJob.task = &direct;
    pool.Submit(&directJob);
    pool.WaitUntilIdle();
    for (RecordingTask* task : {&direct, &queued}) {
        EXPECT_EQ(task->runs.load(), 1);
        EXPECT_TRUE(task->sawRunningOn);
        EXPECT_EQ(task->runningOn, nullptr);
    }
}

// 100,000 function jobs on four workers, all counted by one JobCounter.
struct WorkerTally {
    // Zero-initialised by the braces; indexed by worker, with outOfRange catching any index of 4
    // or more.
    std::array<std::atomic<std::uint32_t>, kWorkers> jobsPerWorker{};
    std::atomic<std::uint32_t> outOfRange{0};
};

TEST(ThreadPoolTest, HundredThousandJobsAreAllCountedAndEveryWorkerRunsSome) {
    constexpr std::uint32_t kJobs = 100000;
    ThreadPool pool;
    ASSERT_EQ(pool.Initialize(kWorkers, 1020, nullptr, 0, 16, 0), zund::kResultSuccess);
    JobCounter counter;
    WorkerTally tally;
    const ThreadPool::Job job = FunctionJob(
        [](void* data, std::uint32_t workerIndex) {
            auto* tally = static_cast<WorkerTally*>(data);
            if (workerIndex < kWorkers) {
                tally->jobsPerWorker[workerIndex].fetch_add(1, std::memory_order_relaxed);
            } else {
                tally->outOfRange.fetch_add(1, std::memory_order_relaxed);
            }
        },
        &tally, &counter);
    // Keep at most 1,000 jobs outstanding, so the queue never needs to grow.
    for (std::uint32_t submitted = 0; submitted < kJobs; ++submitted) {
        // At submit s, a multiple of 500, it first waits until s-500 jobs are done, so at most
        // 1000 jobs are outstanding, fewer than the 1020 entries, and the queue keeps its
        // capacity.
        if (submitted >= 500 && submitted % 500 == 0) {
            counter.WaitFor(submitted - 500);
        }
        pool.Submit(&job);
    }
    // Waiting for all kJobs makes sure every job ran before the tallies are read.
    counter.WaitFor(kJobs);
    pool.WaitUntilIdle();
    EXPECT_EQ(counter.Count(), kJobs);
    EXPECT_EQ(pool.QueueCapacity(), 1020u);
    std::uint32_t total = 0;
    for (std::uint32_t worker = 0; worker < kWorkers; ++worker) {
        const std::uint32_t ran = tally.jobsPerWorker[worker].load();
        // With 100,000 jobs, each of the four workers is expected to run at least one.
        EXPECT_GT(ran, 0u) << "worker " << worker << " ran no job";
        total += ran;
    }
    EXPECT_EQ(total, kJobs);
    EXPECT_EQ(tally.outOfRange.load(), 0u);
}

} // namespace
