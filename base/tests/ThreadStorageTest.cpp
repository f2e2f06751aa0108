/*
 * Tests the per-thread storage block that the framework gives threads when started with
 * kFrameworkThreadStorage. A new thread's block starts empty, and objects registered in it get
 * OnThreadExit once when the thread ends or the framework stops. A failed block allocation leaves
 * nothing set. Register appends to the calling thread's block array, and the fixture brackets each
 * test with a framework start and stop.
 */
#include "base/concurrency/ThreadStorage.h"

#include "base/Allocator.h"
#include "base/ForbiddenAllocator.h"
#include "base/Framework.h"
#include "base/Result.h"
#include "base/concurrency/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace {

using zund::concurrency::CurrentThreadStorageBlock;
using zund::concurrency::Thread;
using zund::concurrency::ThreadStorageBlock;
using zund::concurrency::ThreadStorageKey;
using zund::concurrency::ThreadStorageObject;

// Registration for tests only (no code of the system registers objects): appends to the block's array,
// growing it through the default allocator, which the teardown frees.
void Register(ThreadStorageObject* object) {
    ThreadStorageBlock* block = CurrentThreadStorageBlock(ThreadStorageKey());
    ASSERT_NE(block, nullptr);
    if (block->end == block->capacityEnd) {
        const std::size_t count = static_cast<std::size_t>(block->end - block->begin);
        // A full array doubles its slot count, or gets one slot if empty: a full array of 2
        // pointers moves into a new one of 4, with the old pointers copied first.
        const std::size_t capacity = count == 0 ? 1 : count * 2;
        auto** grown = static_cast<ThreadStorageObject**>(zund::Allocator::Allocate(
            zund::g_defaultAllocator, static_cast<std::uint32_t>(capacity * sizeof(ThreadStorageObject*)), 0,
            0));
        ASSERT_NE(grown, nullptr);
        if (count != 0) {
            std::memcpy(grown, block->begin, count * sizeof(ThreadStorageObject*));
        }
        zund::Allocator::Free(zund::g_defaultAllocator, block->begin);
        block->begin = grown;
        block->end = grown + count;
        block->capacityEnd = grown + capacity;
    }
    *block->end++ = object;
}

class ExitCounter : public ThreadStorageObject {
public:
    void OnThreadExit() override {
        ++exits;
        if (registerOnExit != nullptr) {
            Register(registerOnExit);
        }
    }
    // Atomic because OnThreadExit runs on the exiting thread while the test thread reads the count
    // after Join.
    std::atomic<int> exits{0};
    ExitCounter* registerOnExit = nullptr;
};

class ThreadStorageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(zund::FrameworkStart(zund::kFrameworkThreadStorage)); }
    void TearDown() override { zund::FrameworkStop(); }
};

TEST_F(ThreadStorageTest, StartedThreadsGetABlockAndRegisteredObjectsSeeTheExit) {
    ExitCounter first;
    ExitCounter second;
    ExitCounter late; // registered by second's exit operation: the teardown re-reads the array
    second.registerOnExit = &late;
    struct Arguments {
        ExitCounter* first;
        ExitCounter* second;
        bool hadEmptyBlock;
    } arguments{&first, &second, false};

    Thread thread;
    thread.Init();
    ASSERT_EQ(thread.Create(
                  [](void* opaque) {
                      auto* arguments = static_cast<Arguments*>(opaque);
                      ThreadStorageBlock* block = CurrentThreadStorageBlock(ThreadStorageKey());
                      // Checked inside the new thread before any Register, so it shows the block
                      // as the thread received it.
                      arguments->hadEmptyBlock = block != nullptr && block->begin == block->end;
                      Register(arguments->first);
                      // A null entry sits between the two real objects, so the teardown must step
                      // over it and still reach second.
                      Register(nullptr); // empty slots are skipped
                      Register(arguments->second);
                      return 0;
                  },
                  &arguments, nullptr),
              zund::kResultSuccess);
    thread.Start();
    thread.Join();
    EXPECT_TRUE(arguments.hadEmptyBlock);
    EXPECT_EQ(first.exits.load(), 1);
    EXPECT_EQ(second.exits.load(), 1);
    EXPECT_EQ(late.exits.load(), 1);
}

TEST_F(ThreadStorageTest, TheStartingThreadHasABlockUntilTheStop) {
    ThreadStorageBlock* block = CurrentThreadStorageBlock(ThreadStorageKey());
    ASSERT_NE(block, nullptr);
    ExitCounter counter;
    Register(&counter);
    // Stopping inside the test runs the exit calls for the starting thread's registered objects
    // and clears the key, which is why the test restarts the framework at its end.
    zund::FrameworkStop();
    EXPECT_EQ(counter.exits.load(), 1);
    EXPECT_EQ(ThreadStorageKey(), nullptr);
    ASSERT_TRUE(zund::FrameworkStart(zund::kFrameworkThreadStorage)); // for TearDown
}

// Without the library start: no other thread reads the default allocator while it is swapped.
TEST(ThreadStorageBlockTest, BlockAllocationFailureSetsNothing) {
    pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key, nullptr), 0);
    zund::Allocator* const saved = zund::g_defaultAllocator;
    // The forbidden allocator makes the block allocation inside InitThreadStorage fail, driving
    // the out-of-memory path on a plain pthread key.
    zund::g_defaultAllocator = &zund::StaticForbiddenAllocator();
    EXPECT_EQ(zund::concurrency::InitThreadStorage(&key), zund::kResultOutOfMemory);
    zund::g_defaultAllocator = saved;
    EXPECT_EQ(CurrentThreadStorageBlock(&key), nullptr);
    zund::concurrency::ReleaseThreadStorage(&key); // no block: nothing to do
    pthread_key_delete(key);
}

TEST(ThreadStorageOffTest, ThreadsGetNoBlockWithoutTheFlag) {
    ASSERT_TRUE(zund::FrameworkStart(zund::kFrameworkTimeBase));
    // Started with only the time base flag, the framework creates no storage key, so threads get
    // no block.
    EXPECT_EQ(ThreadStorageKey(), nullptr);
    zund::FrameworkStop();
}

} // namespace
