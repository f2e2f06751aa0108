/*
 * Tests the Thread wrapper. A thread is Init'ed, Created with an entry, an argument and optional
 * ThreadCreateParams, held until Start, then Joined or Waited for its entry's result. Threads
 * report what they saw of themselves through Observed, so the effects of name, priority level and
 * affinity mask are checked from inside the thread. Other tests cover refused Create calls,
 * destruction joining or cancelling, memory taken from the default allocator, and running a
 * Threadable. One test runs a separate program limited to one CPU to check how masks are narrowed.
 */
#include "base/concurrency/Thread.h"
#include "base/concurrency/Threadable.h"

#include "base/Result.h"
#include "base/tests/ProgramRunner.h"
#include "base/tests/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zund::concurrency::Thread;
using zund::concurrency::ThreadCreateParams;
using zund_test::CurrentKernelName;
using zund_test::CurrentNice;

// What a thread saw of itself.
struct Observed {
    std::string kernelName;
    int nice = 0;
    int cpu = -1;
    // Only ran is atomic: the other fields are plain, and the Join in RunObserved orders their
    // writes before the test reads them.
    std::atomic<bool> ran{false};
};

int ObserveSelf(void* argument) {
    Observed* observed = static_cast<Observed*>(argument);
    observed->kernelName = CurrentKernelName();
    observed->nice = CurrentNice();
    observed->cpu = sched_getcpu();
    // Set last, so a true ran means every other field has already been written.
    observed->ran = true;
    return 0;
}

// Runs one thread with the parameters to its end and returns what it saw.
void RunObserved(const ThreadCreateParams& params, Observed* observed) {
    Thread thread;
    thread.Init();
    ASSERT_EQ(thread.Create(ObserveSelf, observed, &params), zund::kResultSuccess);
    thread.Start();
    // Join returns the entry's result, which is 0 for ObserveSelf.
    EXPECT_EQ(thread.Join(), 0);
    ASSERT_TRUE(observed->ran);
}

TEST(ThreadTest, KernelNameIsRightAlignedInFifteenCharacters) {
    const std::string inherited = CurrentKernelName();
    struct Case {
        const char* name;
        std::string shown;
    } const cases[] = {
        {"TimerQueue", "     TimerQueue"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
        {"Fifteen chars!!", "Fifteen chars!!"},
        {"x", "              x"},
        {"", inherited},
        {nullptr, inherited},
    };
    // Short names are padded with leading spaces to fifteen characters ("x" becomes fourteen
    // spaces then x), and long ones keep their first fifteen. Empty and null names leave the name
    // inherited from the creating thread.
    for (const Case& each : cases) {
        ThreadCreateParams params;
        params.name = each.name;
        Observed observed;
        RunObserved(params, &observed);
        EXPECT_EQ(observed.kernelName, each.shown) << "name \"" << (each.name ? each.name : "(null)") << "\"";
    }
}

TEST(ThreadTest, BodyWaitsForStartAndJoinReturnsItsResult) {
    std::atomic<bool> ran{false};
    Thread thread;
    thread.Init();
    ASSERT_EQ(thread.Create(
                  [](void* argument) {
                      static_cast<std::atomic<bool>*>(argument)->store(true);
                      return 42;
                  },
                  &ran, nullptr),
              zund::kResultSuccess);
    EXPECT_TRUE(thread.IsCreated());
    // The pause gives a body that ran too early time to set the flag, so a false ran shows that
    // Create alone does not run it.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(ran) << "the body ran before Start";
    thread.Start();
    EXPECT_EQ(thread.Join(), 42);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(thread.IsCreated());
    EXPECT_EQ(thread.Join(), 0) << "a second Join returns 0 at once";
}

TEST(ThreadTest, WaitJoinsWhateverTheTimeout) {
    std::atomic<bool> ran{false};
    Thread thread;
    thread.Init();
    ASSERT_EQ(thread.Create(
                  [](void* argument) {
                      std::this_thread::sleep_for(20ms);
                      static_cast<std::atomic<bool>*>(argument)->store(true);
                      return 7;
                  },
                  &ran, nullptr),
              zund::kResultSuccess);
    thread.Start();
    // Wait with a zero timeout still returns true only after the 20 ms body has finished, so ran
    // is set and the thread is no longer created.
    EXPECT_TRUE(thread.Wait(0));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(thread.IsCreated());
}

TEST(ThreadTest, PriorityLevelsMapToNiceValues) {
    // Threads inherit their creator's nice value; raising it is always allowed, lowering it needs privilege.
    const bool privileged = zund_test::MayRaisePriority();
    const int creatorNice = CurrentNice();
    struct Case {
        int level;
        int nice;
    } const cases[] = {{17, 1}, {20, 5}, {31, 19}, {0, -20}, {8, -10}};
    // The listed pairs are level 0 to nice -20, 8 to -10, 17 to 1, 20 to 5 and 31 to 19.
    // Unprivileged runs skip any case whose nice value is below the creator's.
    for (const Case& each : cases) {
        if (each.nice < creatorNice && !privileged) {
            continue;
        }
        ThreadCreateParams params;
        params.priorityLevel = each.level;
        Observed observed;
        RunObserved(params, &observed);
        EXPECT_EQ(observed.nice, each.nice) << "level " << each.level;
    }
    // The skip comes after the loop, so the cases that needed no privilege were still run and
    // checked.
    if (!privileged) {
        GTEST_SKIP() << "levels below the creator's nice value need privilege";
    }
}

TEST(ThreadTest, NormalLevelMakesNoPriorityCall) {
    // A creator at an unusual nice value: a level-16 thread keeps it instead of being set to 0.
    Observed observed;
    int creatorNice = 0;
    std::thread creator([&] {
        // Raises the creator thread's nice value by 3, capped at 19. Raising needs no privilege.
        creatorNice = CurrentNice() + 3 > 19 ? 19 : CurrentNice() + 3;
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), creatorNice);
        // Re-read, because the setpriority result is ignored and the new thread inherits whatever
        // value is actually in force.
        creatorNice = CurrentNice();
        ThreadCreateParams params;
        params.priorityLevel = 16;
        RunObserved(params, &observed);
    });
    creator.join();
    ASSERT_NE(creatorNice, 0);
    EXPECT_EQ(observed.nice, creatorNice);
}

TEST(ThreadTest, AffinityMaskPinsTheThread) {
    if (!zund_test::MayRunOnCpu(1)) {
        GTEST_SKIP() << "CPU 1 is not available to this process";
    }
    for (int run = 0; run < 5; ++run) {
        ThreadCreateParams params;
        // Bit 1 is CPU 1. Five runs make it unlikely that a thread passes only by landing on CPU 1
        // by chance.
        params.affinityMask = 0x2;
        Observed observed;
        RunObserved(params, &observed);
        EXPECT_EQ(observed.cpu, 1);
    }
}

// A program given one CPU (as taskset gives it) keeps to it whatever masks its threads ask for: a mask is
// narrowed to the given CPUs, and one that names none of them leaves the thread where it was.
TEST(ThreadTest, MasksAreNarrowedToTheGivenCpus) {
    cpu_set_t own;
    CPU_ZERO(&own);
    sched_getaffinity(0, sizeof own, &own);
    std::vector<int> cpus;
    // Only CPUs 0-63 are considered, because masks are 64-bit values.
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (CPU_ISSET(cpu, &own)) cpus.push_back(cpu);
    }
    if (cpus.size() < 2) {
        GTEST_SKIP() << "the test needs two of CPUs 0-63";
    }
    // The child is limited to given, so other lies outside its set and tests a mask naming none of
    // the given CPUs.
    const int given = cpus[1];
    const int other = cpus[0];
    auto bit = [](int cpu) { return std::uint64_t{1} << cpu; };
    struct Row {
        const char* what;
        std::uint64_t mask;
    } const rows[] = {
        {"a CPU outside the given one", bit(other)},
        {"the given CPU and another", bit(given) | bit(other)},
        {"every CPU", ~std::uint64_t{0}},
        {"the given CPU", bit(given)},
        {"no mask", 0},
    };
    zund::testing::ProgramRequest request;
    request.program = THREAD_CPUS_PROGRAM;
    request.cpus = {given};
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        char mask[24];
        // Each mask goes to the child in hex without a prefix. With given as CPU 1, the mask
        // bit(1) becomes "2", and the line expected back is "2: 1". Every row expects the thread
        // on given.
        std::snprintf(mask, sizeof mask, "%llx", static_cast<unsigned long long>(row.mask));
        request.arguments.push_back(mask);
        expected.push_back(std::string(mask) + ": " + std::to_string(given));
    }
    const zund::testing::ProgramResult run = zund::testing::runProgram(request);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The trailing newline stops an expected line from matching the first digits of a longer
        // CPU number.
        EXPECT_NE(run.standardOutput.find(expected[i] + "\n"), std::string::npos)
            << rows[i].what << ": expected \"" << expected[i] << "\" in\n" << run.standardOutput;
    }
}

TEST(ThreadTest, NoMaskKeepsTheInheritedAffinity) {
    cpu_set_t before;
    sched_getaffinity(0, sizeof before, &before);
    cpu_set_t seen;
    Thread thread;
    thread.Init();
    ASSERT_EQ(thread.Create(
                  [](void* argument) {
                      // The entry returns sched_getaffinity's own result, so a Join result of 0
                      // shows that the call succeeded inside the thread.
                      return sched_getaffinity(0, sizeof(cpu_set_t), static_cast<cpu_set_t*>(argument));
                  },
                  &seen, nullptr),
              zund::kResultSuccess);
    thread.Start();
    ASSERT_EQ(thread.Join(), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &seen));
}

TEST(ThreadTest, RefusedCreateLeavesTheThreadEmpty) {
    struct Case {
        const char* what;
        std::uint32_t stackSize;
        int level;
        bool nullEntry;
        zund::Result expected;
    } const cases[] = {
        {"stack below the system minimum", 1, 16, false, zund::kResultOutOfMemory},
        {"level 32", 0, 32, false, zund::kResultInvalidArgument},
        {"level -1", 0, -1, false, zund::kResultInvalidArgument},
        {"no entry", 0, 16, true, zund::kResultInvalidArgument},
    };
    for (const Case& each : cases) {
        std::atomic<bool> ran{false};
        Thread thread;
        thread.Init();
        ThreadCreateParams params;
        params.name = "refused";
        params.stackSize = each.stackSize;
        params.priorityLevel = each.level;
        auto entry = [](void* argument) {
            static_cast<std::atomic<bool>*>(argument)->store(true);
            return 1;
        };
        // The unary plus turns the captureless lambda into a function pointer, so both arms of the
        // conditional share a type with nullptr.
        EXPECT_EQ(thread.Create(each.nullEntry ? nullptr : +entry, &ran, &params), each.expected)
            << each.what;
        EXPECT_FALSE(thread.IsCreated()) << each.what;
        EXPECT_EQ(thread.Name(), nullptr) << each.what;
        // Start and Join still work on the refused thread: Join returns 0 at once and the entry
        // never runs.
        thread.Start();
        EXPECT_EQ(thread.Join(), 0) << each.what;
        EXPECT_FALSE(ran) << each.what;
    }
}

TEST(ThreadTest, CreateTwiceIsRefused) {
    Thread thread;
    thread.Init();
    auto entry = [](void*) { return 3; };
    ASSERT_EQ(thread.Create(entry, nullptr, nullptr), zund::kResultSuccess);
    // The second Create is refused, and the first thread is left intact and still returns 3.
    EXPECT_EQ(thread.Create(entry, nullptr, nullptr), zund::kResultInvalidArgument);
    thread.Start();
    EXPECT_EQ(thread.Join(), 3);
}

TEST(ThreadTest, DestroyingAnUnstartedThreadCancelsItsEntry) {
    std::atomic<bool> ran{false};
    {
        Thread thread;
        thread.Init();
        ThreadCreateParams params;
        params.name = "never started";
        ASSERT_EQ(thread.Create(
                      [](void* argument) {
                          static_cast<std::atomic<bool>*>(argument)->store(true);
                          return 1;
                      },
                      &ran, &params),
                  zund::kResultSuccess);
    } // must not hang
    // Leaving the scope destroyed the unstarted thread without running its entry.
    EXPECT_FALSE(ran);
}

TEST(ThreadTest, NewAndDeleteGoThroughTheDefaultAllocator) {
    zund_test::CountingAllocator counting;
    zund::Allocator* const saved = zund::g_defaultAllocator;
    // Swapping the default allocator routes Thread's new, delete and name copy through the
    // counting one.
    zund::g_defaultAllocator = &counting;
    Thread* thread = new Thread;
    ASSERT_NE(thread, nullptr);
    thread->Init();
    ThreadCreateParams params;
    params.name = "owned";
    ASSERT_EQ(thread->Create([](void*) { return 5; }, nullptr, &params), zund::kResultSuccess);
    thread->Start();
    EXPECT_EQ(counting.allocations.load(), 2) << "the object and its name";
    delete thread; // joins, then frees
    EXPECT_EQ(counting.frees.load(), 2);

    counting.refuse = true;
    // With refuse set, the allocator returns null and new yields null.
    EXPECT_EQ(new Thread, nullptr) << "no memory gives null, not an exception";
    zund::g_defaultAllocator = saved;
}

TEST(ThreadTest, DeleteThroughTheWaitableBaseJoins) {
    std::atomic<bool> ran{false};
    Thread* thread = new Thread;
    thread->Init();
    ASSERT_EQ(thread->Create(
                  [](void* argument) {
                      std::this_thread::sleep_for(20ms);
                      static_cast<std::atomic<bool>*>(argument)->store(true);
                      return 0;
                  },
                  &ran, nullptr),
              zund::kResultSuccess);
    thread->Start();
    zund::concurrency::Waitable* waitable = thread;
    // Deleting through the Waitable base still joins first, so the body has set ran by the time
    // delete returns.
    delete waitable;
    EXPECT_TRUE(ran);
}

TEST(ThreadTest, ThreadInOtherMemoryIsDestroyedInPlace) {
    zund_test::CountingAllocator counting;
    void* memory = counting.Allocate(sizeof(Thread), alignof(Thread), 0);
    Thread* thread = ::new (memory) Thread;
    thread->Init();
    ASSERT_EQ(thread->Create([](void*) { return 0; }, nullptr, nullptr), zund::kResultSuccess);
    thread->Start();
    // DestroyAndFree destroys the thread in place and returns the block to the allocator passed
    // in, giving one allocation and one free.
    zund::DestroyAndFree(thread, &counting);
    EXPECT_EQ(counting.allocations.load(), 1);
    EXPECT_EQ(counting.frees.load(), 1);
}

#ifndef NDEBUG
TEST(ThreadDeathTest, DeleteOfAThreadNotTakenWithNewAsserts) {
    // The threadsafe style runs the death statement in a freshly started test process rather than
    // a fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            // Placed behind zeroed bytes, where a block from new would carry its header.
            alignas(16) static unsigned char memory[64 + sizeof(Thread)] = {};
            Thread* thread = ::new (memory + 64) Thread;
            thread->Init();
            delete thread;
        },
        "not taken with new");
}
#endif

class CountingUnit : public zund::concurrency::Threadable {
public:
    int Run() override {
        // Records whether runningOn, which the test sets before Create, was still set while Run
        // executed.
        sawRunningOn = runningOn != nullptr;
        return 11;
    }
    bool sawRunningOn = false;
};

TEST(ThreadTest, RunThreadableRunsTheUnitAndClearsRunningOn) {
    CountingUnit unit;
    Thread thread;
    thread.Init();
    unit.runningOn = &thread;
    ASSERT_EQ(thread.Create(zund::concurrency::RunThreadable,
                            static_cast<zund::concurrency::Threadable*>(&unit), nullptr),
              zund::kResultSuccess);
    thread.Start();
    EXPECT_EQ(thread.Join(), 11);
    EXPECT_TRUE(unit.sawRunningOn);
    // RunThreadable clears runningOn once Run has returned, which is checked after the Join.
    EXPECT_EQ(unit.runningOn, nullptr);
}

} // namespace
