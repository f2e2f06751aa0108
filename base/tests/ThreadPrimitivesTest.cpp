/*
 * Tests two concurrency helpers against the clock and pthread calls. A busy wait must last longer
 * than the asked time and end within a wide bound. A mutex set up by InitRecursiveMutex must let
 * its holder lock it twice, make another thread's trylock fail while held, and free it after both
 * unlocks.
 */
#include "base/concurrency/RecursiveMutex.h"
#include "base/concurrency/SpinWait.h"

#include "base/tests/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using zund_test::kMillisecond;
using zund_test::MonotonicNs;

TEST(SpinWaitTest, WaitsAtLeastTheGivenTime) {
    for (const std::uint64_t nanoseconds : {std::uint64_t{0}, std::uint64_t{1000}, 2 * kMillisecond}) {
        const std::uint64_t start = MonotonicNs();
        zund::SpinWaitNanoseconds(nanoseconds);
        const std::uint64_t elapsed = MonotonicNs() - start;
        EXPECT_GT(elapsed, nanoseconds) << "asked for " << nanoseconds << " ns";
        // The two-second margin absorbs scheduler pauses, while the strict lower bound means even
        // a zero-nanosecond wait must take some measurable time.
        EXPECT_LT(elapsed, nanoseconds + 2000 * kMillisecond) << "asked for " << nanoseconds << " ns";
    }
}

TEST(RecursiveMutexTest, TheHolderMayLockAgainOthersMayNot) {
    pthread_mutex_t mutex;
    zund::concurrency::InitRecursiveMutex(&mutex);
    ASSERT_EQ(pthread_mutex_lock(&mutex), 0);
    ASSERT_EQ(pthread_mutex_lock(&mutex), 0);
    int otherResult = 0;
    // trylock rather than lock, because a blocking lock on the held mutex would never return and
    // the join would hang.
    std::thread other([&] { otherResult = pthread_mutex_trylock(&mutex); });
    other.join();
    EXPECT_NE(otherResult, 0);
    EXPECT_EQ(pthread_mutex_unlock(&mutex), 0);
    EXPECT_EQ(pthread_mutex_unlock(&mutex), 0);
    std::thread again([&] {
        otherResult = pthread_mutex_trylock(&mutex);
        if (otherResult == 0) {
            pthread_mutex_unlock(&mutex);
        }
    });
    again.join();
    EXPECT_EQ(otherResult, 0);
    pthread_mutex_destroy(&mutex);
}

} // namespace
