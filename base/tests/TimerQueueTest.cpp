/*
 * Tests a fixed-capacity ring of timers kept in deadline order. Most tests build a TimerQueue
 * without its thread, call Add, Insert and ServeDueTimers with chosen nanosecond times, and read
 * the ring back through count and At. The last three use Create, which starts the queue's thread,
 * and Destroy. ServeDueTimers is expected to do four things: signal each due timer's event, rearm
 * a periodic timer at the first period boundary after the given time, drop a one-shot timer, and
 * return the wait until the next deadline or kWaitForever.
 */
#include "base/concurrency/TimerQueue.h"

#include "base/tests/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using zund::concurrency::kWaitForever;
using zund::concurrency::kWaitPoll;
using zund::concurrency::Timer;
using zund::concurrency::TimerQueue;
using zund_test::kMillisecond;
using zund_test::MonotonicNs;

// A timer whose event counts as fired once per poll.
struct TestTimer : Timer {
    // Auto-reset means each Wait(kWaitPoll) consumes one signal. After one firing, a second Fired
    // returns false, which the held-up timer test relies on to catch repeated firing.
    TestTimer() { event.Init(zund::concurrency::Event::kAutoReset); }
    bool Fired() { return event.Wait(kWaitPoll); }
};

// Queues without a thread: the test drives the thread's passes itself with chosen times.
TEST(TimerQueueTest, EqualDeadlinesKeepTheirOrderOfInsertion) {
    TimerQueue queue;
    TestTimer a, b, c, d;
    ASSERT_EQ(queue.Add(&a, 100, 0), zund::kResultSuccess);
    ASSERT_EQ(queue.Add(&b, 100, 0), zund::kResultSuccess);
    ASSERT_EQ(queue.Add(&c, 50, 0), zund::kResultSuccess);
    ASSERT_EQ(queue.Add(&d, 100, 0), zund::kResultSuccess);
    // c at 50 goes first. a, b and d all share 100 and keep the order they were added in, so d
    // lands after b even though c was added between them.
    const Timer* expected[] = {&c, &a, &b, &d};
    ASSERT_EQ(queue.count, 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(queue.At(i).target, expected[i]) << "position " << i;
    }
}

TEST(TimerQueueTest, RearmedTimerGoesAfterTimersAlreadyDueAtItsNewDeadline) {
    TimerQueue queue;
    TestTimer periodic, other;
    queue.Add(&periodic, 100, 50);
    queue.Add(&other, 150, 0);
    // The periodic timer fires at 100 and rearms at 100 + 50 = 150, the same deadline as other.
    // The returned wait is 150 - 100 = 50.
    EXPECT_EQ(queue.ServeDueTimers(100), 50u);
    EXPECT_TRUE(periodic.Fired());
    EXPECT_FALSE(other.Fired());
    ASSERT_EQ(queue.count, 2u);
    // The rearmed timer lands behind the entry already waiting at 150, not in front of it.
    EXPECT_EQ(queue.At(0).target, &other);
    EXPECT_EQ(queue.At(1).target, &periodic);
    EXPECT_EQ(queue.At(1).deadline, 150u);
}

TEST(TimerQueueTest, HeldUpPeriodicTimerFiresOnceAndSkipsMissedPeriods) {
    struct Case {
        std::uint64_t lateBy;
        std::uint64_t nextDeadlineAfterMissed;
    } const cases[] = {
        {0, 10}, {1, 10}, {9, 10}, {10, 20}, {35, 40}, {39, 40}, {40, 50},
    };
    for (const Case& each : cases) {
        TimerQueue queue;
        TestTimer timer;
        const std::uint64_t missed = 1000 * kMillisecond;
        queue.Add(&timer, missed, 10 * kMillisecond);
        const std::uint64_t now = missed + each.lateBy * kMillisecond;
        const std::uint64_t wait = queue.ServeDueTimers(now);
        EXPECT_TRUE(timer.Fired()) << "late by " << each.lateBy << " ms";
        // A second poll finding nothing shows the missed periods were skipped rather than fired
        // one after another.
        EXPECT_FALSE(timer.Fired()) << "late by " << each.lateBy << " ms: fired more than once";
        ASSERT_EQ(queue.count, 1u);
        EXPECT_EQ(queue.At(0).deadline, missed + each.nextDeadlineAfterMissed * kMillisecond)
            << "late by " << each.lateBy << " ms";
        // The wait runs to the new deadline, e.g. late by 35 ms leaves 40 - 35 = 5 ms.
        EXPECT_EQ(wait, queue.At(0).deadline - now) << "late by " << each.lateBy << " ms";
    }
}

TEST(TimerQueueTest, OneShotTimerIsDroppedAndAnEmptyRingWaitsWithoutLimit) {
    TimerQueue queue;
    TestTimer timer;
    EXPECT_EQ(queue.ServeDueTimers(0), kWaitForever);
    queue.Add(&timer, 500, 0);
    // One nanosecond before the deadline, nothing fires and the wait is exactly 1.
    EXPECT_EQ(queue.ServeDueTimers(499), 1u);
    EXPECT_FALSE(timer.Fired());
    // At the deadline itself the one-shot timer fires and is removed, leaving an empty ring.
    EXPECT_EQ(queue.ServeDueTimers(500), kWaitForever);
    EXPECT_TRUE(timer.Fired());
    EXPECT_EQ(queue.count, 0u);
}

TEST(TimerQueueTest, PeriodPastTheClockRangeEndsTheTimer) {
    TimerQueue queue;
    TestTimer timer;
    // 100 plus this period exceeds the 64-bit range. The timer is expected to fire once and leave
    // the ring instead of being rearmed.
    queue.Add(&timer, 100, ~std::uint64_t{0} - 50);
    EXPECT_EQ(queue.ServeDueTimers(100), kWaitForever);
    EXPECT_TRUE(timer.Fired());
    EXPECT_EQ(queue.count, 0u);
}

TEST(TimerQueueTest, OnlyInsertionAtTheFrontWakesTheThread) {
    TimerQueue queue;
    TestTimer timer;
    const TimerQueue::Entry first{&timer, 100, 0};
    const TimerQueue::Entry later{&timer, 200, 0};
    const TimerQueue::Entry earliest{&timer, 50, 0};
    // The test takes the mutex itself before calling Insert directly, with the position as the
    // second argument. All three entries share one timer, because only deadline order and the wake
    // signal are checked.
    pthread_mutex_lock(&queue.mutex);
    queue.Insert(&first, 0);
    EXPECT_TRUE(queue.wakeEvent.Wait(kWaitPoll));
    queue.Insert(&later, 1);
    EXPECT_FALSE(queue.wakeEvent.Wait(kWaitPoll));
    queue.Insert(&earliest, 0);
    EXPECT_TRUE(queue.wakeEvent.Wait(kWaitPoll));
    pthread_mutex_unlock(&queue.mutex);
    EXPECT_EQ(queue.At(0).deadline, 50u);
    EXPECT_EQ(queue.At(1).deadline, 100u);
    EXPECT_EQ(queue.At(2).deadline, 200u);
}

TEST(TimerQueueTest, TheThirtyThirdTimerIsRefused) {
    TimerQueue queue;
    // Deadlines fall as i rises, so each Add goes to the front. The 32nd timer, i = 31, ends up at
    // position 0 with deadline 1000 - 31.
    std::vector<TestTimer> timers(TimerQueue::kCapacity + 1);
    for (std::uint32_t i = 0; i < TimerQueue::kCapacity; ++i) {
        ASSERT_EQ(queue.Add(&timers[i], 1000 - i, 0), zund::kResultSuccess) << "timer " << i;
    }
    // A full ring refuses the extra timer even though its deadline of 5 is earlier than every
    // other.
    EXPECT_EQ(queue.Add(&timers[TimerQueue::kCapacity], 5, 0), zund::kResultOutOfMemory);
    EXPECT_EQ(queue.count, TimerQueue::kCapacity);
    EXPECT_EQ(queue.At(0).deadline, 1000u - 31) << "the ring is unchanged";
    // A null target is rejected before any capacity question arises.
    EXPECT_EQ(queue.Add(nullptr, 5, 0), zund::kResultInvalidArgument);
}

TEST(TimerQueueTest, RingWrapsAroundItsEnd) {
    TimerQueue queue;
    std::vector<TestTimer> timers(40);
    // Fire in waves so that head travels all around the ring.
    std::uint64_t now = 0;
    // Five waves of eight give 40 entries through a ring of kCapacity slots. Each wave's deadlines
    // run from now + 17 down to now + 10, so all are due by now + 20 and the ring empties after
    // every wave.
    for (int wave = 0; wave < 5; ++wave) {
        for (int i = 0; i < 8; ++i) {
            queue.Add(&timers[wave * 8 + i], now + 10 + static_cast<std::uint64_t>(7 - i), 0);
        }
        now += 20;
        queue.ServeDueTimers(now);
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(timers[wave * 8 + i].Fired()) << "wave " << wave << " timer " << i;
        }
        EXPECT_EQ(queue.count, 0u);
    }
}

// The queue's own thread.
TEST(TimerQueueThreadTest, TimerFiresNoEarlierThanItsDeadline) {
    TimerQueue* queue = TimerQueue::Create();
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(queue->thread.IsCreated());
    TestTimer timer;
    const std::uint64_t deadline = MonotonicNs() + 20 * kMillisecond;
    ASSERT_EQ(queue->Add(&timer, deadline, 0), zund::kResultSuccess);
    EXPECT_TRUE(timer.event.Wait(5000 * kMillisecond));
    // The deadline was taken from the same monotonic clock, so the thread must not signal before
    // it.
    EXPECT_GE(MonotonicNs(), deadline);
    TimerQueue::Destroy(queue);
}

TEST(TimerQueueThreadTest, HeldUpPeriodicTimerFiresOnceThenAtItsNextPeriod) {
    TimerQueue* queue = TimerQueue::Create();
    ASSERT_NE(queue, nullptr);
    TestTimer timer;
    constexpr std::uint64_t kPeriod = 10 * kMillisecond;

    // Holding the mutex keeps the thread from serving the timer.
    pthread_mutex_lock(&queue->mutex);
    // The thread cannot serve this timer until the mutex is released about 35 ms after the
    // deadline.
    const std::uint64_t missed = MonotonicNs() + kPeriod;
    ASSERT_EQ(queue->Add(&timer, missed, kPeriod), zund::kResultSuccess);
    while (MonotonicNs() < missed + 35 * kMillisecond) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pthread_mutex_unlock(&queue->mutex);

    ASSERT_TRUE(timer.event.Wait(5000 * kMillisecond));
    pthread_mutex_lock(&queue->mutex);
    const std::uint64_t now = MonotonicNs();
    ASSERT_EQ(queue->count, 1u);
    const std::uint64_t next = queue->At(0).deadline;
    // The first deadline after the moment the thread served it: 40 ms after the missed one unless this
    // machine held the thread up for longer than the test did.
    EXPECT_GE(next, missed + 40 * kMillisecond);
    // The new deadline stays on the period grid that starts at the missed deadline.
    EXPECT_EQ((next - missed) % kPeriod, 0u);
    // The rearmed deadline lies at most one period ahead of the moment checked.
    EXPECT_LE(next, now + kPeriod);
    // Only while the next deadline is still ahead can the absence of a second signal be checked.
    if (now < next) {
        EXPECT_FALSE(timer.Fired()) << "the missed periods were made up";
    }
    pthread_mutex_unlock(&queue->mutex);
    TimerQueue::Destroy(queue);
}

TEST(TimerQueueThreadTest, QueueWithoutATimerCanBeDestroyedAtOnce) {
    TimerQueue* queue = TimerQueue::Create();
    ASSERT_NE(queue, nullptr);
    const std::uint64_t start = MonotonicNs();
    TimerQueue::Destroy(queue);
    // Destroy must not wait on a timer deadline when the ring is empty.
    EXPECT_LT(MonotonicNs() - start, 2000 * kMillisecond);
}

} // namespace
