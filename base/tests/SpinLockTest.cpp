/*
 * Checks SpinLock by counting under it from four threads and by unlocking it while it is free.
 */
#include "base/SpinLock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SpinLockTest, GuardsAPlainCounterAcrossThreads) {
    zund::SpinLock lock;
    std::uint64_t counter = 0; // deliberately not atomic: only the lock orders the increments
    constexpr int kThreads = 4;
    constexpr int kIncrements = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i) {
                lock.Lock();
                ++counter;
                lock.Unlock();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 4 threads × 20000 increments gives 80000; an increment not ordered by the lock could be lost
    // and leave fewer.
    EXPECT_EQ(counter, std::uint64_t{kThreads} * kIncrements);
    EXPECT_FALSE(lock.IsHeld());
}

TEST(SpinLockTest, UnlockOfAFreeLockLeavesItFree) {
    zund::SpinLock lock;
    // Unlock on a free lock is expected to leave it free and still usable.
    lock.Unlock();
    EXPECT_FALSE(lock.IsHeld());
    lock.Lock();
    EXPECT_TRUE(lock.IsHeld());
    lock.Unlock();
    EXPECT_FALSE(lock.IsHeld());
}

} // namespace
