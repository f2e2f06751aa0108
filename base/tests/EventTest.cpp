/*
 * Tests Event in its auto-reset and manual-reset modes: polling, timed waits that run out, signals
 * from another thread, how many waiters one Signal releases, and that a timed wait is unaffected
 * by setting the wall clock. Times are taken with MonotonicNs and checked against wide upper
 * bounds that only catch a wait ignoring its timeout or signal. RealtimeShift moves CLOCK_REALTIME
 * back and, in its destructor, sets it to the starting wall time plus the monotonic time that
 * passed.
 */
#include "base/concurrency/Event.h"

#include "base/tests/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zund::concurrency::Event;
using zund::concurrency::kWaitForever;
using zund::concurrency::kWaitPoll;
using zund_test::kMillisecond;
using zund_test::MonotonicNs;

TEST(EventTest, PollOfASignalledEvent) {
    struct Case {
        std::uint32_t mode;
        bool secondPoll;
    } const cases[] = {{Event::kAutoReset, false}, {Event::kManualReset, true}, {7, true}};
    for (const Case& each : cases) {
        Event event;
        ASSERT_EQ(event.Init(each.mode), zund::kResultSuccess);
        EXPECT_FALSE(event.Wait(kWaitPoll)) << "mode " << each.mode << ": starts clear";
        event.Signal();
        EXPECT_TRUE(event.Wait(kWaitPoll)) << "mode " << each.mode;
        // An auto-reset event is cleared by the successful poll above; a manual-reset one stays
        // set until Reset.
        EXPECT_EQ(event.Wait(kWaitPoll), each.secondPoll) << "mode " << each.mode;
        event.Reset();
        EXPECT_FALSE(event.Wait(kWaitPoll)) << "mode " << each.mode << ": after Reset";
    }
}

TEST(EventTest, TimedWaitOnAClearEventTimesOut) {
    Event event;
    event.Init(Event::kAutoReset);
    const std::uint64_t start = MonotonicNs();
    EXPECT_FALSE(event.Wait(1 * kMillisecond));
    const std::uint64_t elapsed = MonotonicNs() - start;
    EXPECT_GE(elapsed, 1 * kMillisecond);
    // The upper bound only catches a wait that ignores its timeout.
    EXPECT_LT(elapsed, 2000 * kMillisecond);
}

TEST(EventTest, SignalFromAnotherThreadEndsALongWait) {
    for (const std::uint32_t mode : {Event::kAutoReset, Event::kManualReset}) {
        // Both an endless wait and a 10 s one must end at the signal about 20 ms in, far under the
        // 5 s bound.
        for (const std::uint64_t timeout : {kWaitForever, 10000 * kMillisecond}) {
            Event event;
            event.Init(mode);
            std::thread signaller([&] {
                std::this_thread::sleep_for(20ms);
                event.Signal();
            });
            const std::uint64_t start = MonotonicNs();
            EXPECT_TRUE(event.Wait(timeout)) << "mode " << mode << " timeout " << timeout;
            EXPECT_LT(MonotonicNs() - start, 5000 * kMillisecond)
                << "mode " << mode << " timeout " << timeout;
            signaller.join();
        }
    }
}

TEST(EventTest, SignalWithoutAWaiterStaysSet) {
    Event event;
    event.Init(Event::kAutoReset);
    event.Signal();
    const std::uint64_t start = MonotonicNs();
    EXPECT_TRUE(event.Wait(10000 * kMillisecond));
    EXPECT_LT(MonotonicNs() - start, 1000 * kMillisecond);
    EXPECT_FALSE(event.Wait(kWaitPoll)) << "the successful wait cleared the auto-reset event";
}

TEST(EventTest, AutoResetReleasesOneWaiterPerSignalManualReleasesAll) {
    struct Case {
        std::uint32_t mode;
        int releasedByFirstSignal;
    } const cases[] = {{Event::kAutoReset, 1}, {Event::kManualReset, 3}};
    for (const Case& each : cases) {
        Event event;
        event.Init(each.mode);
        std::atomic<int> released{0};
        std::thread waiters[3];
        for (std::thread& waiter : waiters) {
            waiter = std::thread([&] {
                event.Wait(kWaitForever);
                ++released;
            });
        }
        std::this_thread::sleep_for(30ms); // let them wait; a late waiter only makes the check weaker
        event.Signal();
        const std::uint64_t deadline = MonotonicNs() + 5000 * kMillisecond;
        // Waits up to 5 s for the expected releases, then 30 ms more so a waiter released too many
        // is counted as well.
        while (released.load() < each.releasedByFirstSignal && MonotonicNs() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(released.load(), each.releasedByFirstSignal) << "mode " << each.mode;
        // One more Signal for each waiter still blocked, each time waiting for the count to rise,
        // so every thread ends and the joins return.
        for (int extra = released.load(); extra < 3; ++extra) {
            event.Signal();
            const std::uint64_t until = MonotonicNs() + 5000 * kMillisecond;
            while (released.load() <= extra && MonotonicNs() < until) {
                std::this_thread::sleep_for(1ms);
            }
        }
        for (std::thread& waiter : waiters) {
            waiter.join();
        }
        EXPECT_EQ(released.load(), 3);
    }
}

// Sets CLOCK_REALTIME back while a timed wait runs, and puts it right again however the test ends.
class RealtimeShift {
public:
    explicit RealtimeShift(std::int64_t backSeconds) {
        clock_gettime(CLOCK_REALTIME, &realtimeAtStart_);
        clock_gettime(CLOCK_MONOTONIC, &monotonicAtStart_);
        timespec shifted = realtimeAtStart_;
        shifted.tv_sec -= backSeconds;
        // If setting fails, for example without privilege, the clock is unchanged and the
        // destructor does nothing.
        applied_ = clock_settime(CLOCK_REALTIME, &shifted) == 0;
    }
    ~RealtimeShift() {
        if (!applied_) {
            return;
        }
        timespec monotonicNow;
        clock_gettime(CLOCK_MONOTONIC, &monotonicNow);
        // Everything is summed in nanoseconds so a negative nanosecond difference still works out:
        // 2.3 s elapsed from a wall time ending in .9 s gives 3200000000, restoring 3 more seconds
        // and 200000000 nanoseconds.
        std::int64_t nanoseconds = (monotonicNow.tv_sec - monotonicAtStart_.tv_sec) * 1000000000ll +
                                   (monotonicNow.tv_nsec - monotonicAtStart_.tv_nsec) +
                                   realtimeAtStart_.tv_nsec;
        timespec restored;
        restored.tv_sec = realtimeAtStart_.tv_sec + nanoseconds / 1000000000ll;
        restored.tv_nsec = nanoseconds % 1000000000ll;
        clock_settime(CLOCK_REALTIME, &restored);
    }
    bool Applied() const { return applied_; }

private:
    timespec realtimeAtStart_;
    timespec monotonicAtStart_;
    bool applied_ = false;
};

// Setting the wall clock is seen by every program on the machine, so this test runs only when asked:
// ZUND_TEST_SET_WALL_CLOCK=1 (and privilege to set CLOCK_REALTIME, e.g. as root). Otherwise it is skipped.
TEST(EventTest, TimedWaitIgnoresAWallClockChange) {
    const char* asked = std::getenv("ZUND_TEST_SET_WALL_CLOCK");
    if (asked == nullptr || std::strcmp(asked, "1") != 0) {
        GTEST_SKIP() << "moves the machine's wall clock; set ZUND_TEST_SET_WALL_CLOCK=1 to run it";
    }
    Event event;
    event.Init(Event::kManualReset);
    std::atomic<bool> waiting{false};
    std::uint64_t elapsed = 0;
    std::thread waiter([&] {
        // The flag only shows the thread started; the 20 ms sleep below gives the wait time to
        // begin before the clock moves.
        waiting = true;
        const std::uint64_t start = MonotonicNs();
        event.Wait(150 * kMillisecond);
        elapsed = MonotonicNs() - start;
    });
    while (!waiting) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(20ms);
    bool applied;
    {
        // A wait on the wall clock would last 5 s longer; the shift is undone as soon as the wait ends.
        RealtimeShift shift(5);
        applied = shift.Applied();
        // Joining inside the scope keeps the clock shifted for the whole wait, with the restore
        // following right after.
        waiter.join();
    }
    // The skip comes only after the join, so the waiter never outlives the test.
    if (!applied) {
        GTEST_SKIP() << "setting CLOCK_REALTIME needs privilege";
    }
    EXPECT_GE(elapsed, 150 * kMillisecond);
    // The wait must last its full timeout, and the upper bound separates that from a wait
    // stretched by the shift.
    EXPECT_LT(elapsed, 4000 * kMillisecond);
}

} // namespace
