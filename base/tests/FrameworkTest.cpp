/*
 * Drives the library's start and stop through FrameworkStart flag combinations and checks each
 * piece of global state they set up or tear down. That state covers thread storage, the time base,
 * the log lock, the fiber key, the crash handler, the default allocator, console colours and the
 * timer queue thread. TearDown stops the library and clears the start guard after every test, so
 * each test begins stopped. Death tests run the fatal paths in a child process and match the
 * messages they print: a fiber start without storage, and a real segmentation fault.
 */
#include "base/Framework.h"

#include "base/Allocator.h"
#include "base/ConsoleColour.h"
#include "base/CrashHandler.h"
#include "base/Log.h"
#include "base/MallocAllocator.h"
#include "base/concurrency/ThreadStorage.h"
#include "base/concurrency/TimerQueue.h"
#include "base/tests/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Compared exactly against thread names, leading spaces included.
const std::string kTimerQueueName = "     TimerQueue";
constexpr zund::FrameworkInitFlags kAllFlags = 31;

// Forwards to LogWriteV with colour 0. The format attribute lets the compiler check the arguments
// against the format string.
std::int32_t WriteLog(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::int32_t WriteLog(std::FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::int32_t result = zund::LogWriteV(stream, 0, format, arguments);
    va_end(arguments);
    return result;
}

// Queries the SIGSEGV disposition without changing it, since the new-action argument is null.
bool CrashHandlerInstalled() {
    struct sigaction current;
    sigaction(SIGSEGV, nullptr, &current);
    return current.sa_handler == zund::HandleCrashSignal;
}

// Every test leaves the library stopped and the guard clear.
class FrameworkTest : public ::testing::Test {
protected:
    void TearDown() override {
        zund::FrameworkStop();
        zund::SetStartGuard(false);
    }
};

TEST_F(FrameworkTest, Flags3StartStorageAndTheTimerQueueWithoutCrashHandler) {
    ASSERT_TRUE(zund::FrameworkStart(3));
    EXPECT_TRUE(zund::FrameworkStarted());
    EXPECT_EQ(zund::FrameworkFlags(), 3u);
    // Flags 3 start storage, the time base, the log lock and the timer queue. They install no
    // crash handler, set no guard and create no fiber key.
    EXPECT_FALSE(CrashHandlerInstalled());
    ASSERT_NE(zund::concurrency::ThreadStorageKey(), nullptr);
    EXPECT_NE(zund::concurrency::CurrentThreadStorageBlock(zund::concurrency::ThreadStorageKey()), nullptr);
    EXPECT_FALSE(zund::StartGuardSet());
    EXPECT_TRUE(zund::TimeBaseValid());
    // The time base counts in nanoseconds: 10^9 ticks per second.
    EXPECT_EQ(zund::TimeBaseTicksPerSecond(), 1000000000u);
    EXPECT_NE(zund::LogLockPointer(), nullptr);
    EXPECT_EQ(zund::FiberKey(), nullptr);
    ASSERT_NE(zund::FrameworkTimerQueue(), nullptr);
    EXPECT_EQ(zund::FrameworkTimerQueue()->count, 0u);
    EXPECT_EQ(zund_test::CountThreadsNamedEventually(kTimerQueueName, 1), 1);

    zund::FrameworkStop();
    EXPECT_FALSE(zund::FrameworkStarted());
    // After the stop no timer queue thread remains, and every pointer and flag is back to its
    // empty value.
    EXPECT_EQ(zund_test::CountThreadsNamedEventually(kTimerQueueName, 0), 0);
    EXPECT_EQ(zund::FrameworkTimerQueue(), nullptr);
    EXPECT_EQ(zund::concurrency::ThreadStorageKey(), nullptr);
    EXPECT_FALSE(zund::TimeBaseValid());
    EXPECT_EQ(zund::LogLockPointer(), nullptr);
    EXPECT_EQ(zund::FrameworkFlags(), 0u);
}

TEST_F(FrameworkTest, Flags7SetTheGuardAndRefuseASecondStart) {
    ASSERT_TRUE(zund::FrameworkStart(7));
    EXPECT_TRUE(zund::StartGuardSet());
    zund::concurrency::TimerQueue* const queue = zund::FrameworkTimerQueue();
    // A second start while already started is refused and leaves the running timer queue in place,
    // still with a single thread.
    EXPECT_FALSE(zund::FrameworkStart(7));
    EXPECT_EQ(zund::FrameworkTimerQueue(), queue) << "a refused second start changes nothing";
    EXPECT_EQ(zund_test::CountThreadsNamedEventually(kTimerQueueName, 1), 1);
    zund::FrameworkStop();
    // Stopping clears the guard that a flags-7 start set, so a later start succeeds.
    EXPECT_FALSE(zund::StartGuardSet());
    EXPECT_TRUE(zund::FrameworkStart(7));
    EXPECT_EQ(zund_test::CountThreadsNamedEventually(kTimerQueueName, 1), 1);
}

TEST_F(FrameworkTest, StartRefusedByTheGuardLeavesNothingBehind) {
    zund::SetStartGuard(true); // as the menu runtime's own start does
    // With the guard already set, a start asking for every flag creates nothing, and the guard
    // stays set for its owner to clear.
    EXPECT_FALSE(zund::FrameworkStart(kAllFlags));
    EXPECT_FALSE(zund::FrameworkStarted());
    EXPECT_EQ(zund::concurrency::ThreadStorageKey(), nullptr);
    EXPECT_EQ(zund::LogLockPointer(), nullptr);
    EXPECT_FALSE(zund::TimeBaseValid());
    EXPECT_FALSE(CrashHandlerInstalled());
    EXPECT_EQ(zund::FrameworkTimerQueue(), nullptr);
    EXPECT_EQ(zund_test::CountThreadsNamedEventually(kTimerQueueName, 0), 0);
    EXPECT_TRUE(zund::StartGuardSet()) << "the guard belongs to whoever set it";
    zund::SetStartGuard(false);
    EXPECT_TRUE(zund::FrameworkStart(7));
}

TEST_F(FrameworkTest, GuardSetByTheProgramIsIgnoredWithoutFlag4) {
    zund::SetStartGuard(true);
    // Without flag 4 the start neither checks nor clears the guard, so it is still set after the
    // stop.
    EXPECT_TRUE(zund::FrameworkStart(3));
    zund::FrameworkStop();
    EXPECT_TRUE(zund::StartGuardSet());
}

TEST_F(FrameworkTest, StopWithoutStartDoesNothing) {
    zund::EnableLogLock();
    // A stop with nothing started leaves alone a log lock that was enabled directly through
    // EnableLogLock.
    zund::FrameworkStop();
    EXPECT_NE(zund::LogLockPointer(), nullptr) << "the stop touched state it does not own";
    zund::DisableLogLock();
    EXPECT_FALSE(zund::FrameworkStarted());
}

TEST_F(FrameworkTest, StartPointsTheDefaultAllocatorAtTheStaticMallocAllocator) {
    zund_test::CountingAllocator other;
    // The start replaces whatever default allocator was set; the local allocator only shows that
    // the replacement happened.
    zund::g_defaultAllocator = &other;
    ASSERT_TRUE(zund::FrameworkStart(1));
    EXPECT_EQ(zund::g_defaultAllocator, &zund::StaticMallocAllocator());
    zund::FrameworkStop();
    EXPECT_EQ(zund::g_defaultAllocator, &zund::StaticMallocAllocator()) << "the stop keeps it";
}

TEST_F(FrameworkTest, StartSetsTheColourSwitchFromTerm) {
    struct Case {
        const char* term;
        bool colours;
    } const cases[] = {{"xterm-256color", true}, {"dumb", false}, {nullptr, false}};
    for (const Case& each : cases) {
        if (each.term != nullptr) {
            setenv("TERM", each.term, 1);
        } else {
            unsetenv("TERM");
        }
        // Even flags 0 read TERM, so colour detection runs on every start.
        ASSERT_TRUE(zund::FrameworkStart(0));
        EXPECT_EQ(zund::ConsoleColoursEnabled(), each.colours)
            << "TERM " << (each.term ? each.term : "(unset)");
        zund::FrameworkStop();
    }
}

TEST_F(FrameworkTest, FiberSupportWithStorageCreatesAndDeletesTheFiberKey) {
    ASSERT_TRUE(zund::FrameworkStart(zund::kFrameworkThreadStorage | zund::kFrameworkFiberSupport));
    ASSERT_NE(zund::FiberKey(), nullptr);
    // Storing a value through the key succeeds only if the key was created.
    EXPECT_EQ(pthread_setspecific(*zund::FiberKey(), this), 0);
    zund::FrameworkStop();
    EXPECT_EQ(zund::FiberKey(), nullptr);
}

TEST_F(FrameworkTest, LogLockStaysUsableAfterStopForThreadsThatStillHoldIt) {
    ASSERT_TRUE(zund::FrameworkStart(3));
    zund::SpinLock* const lock = zund::LogLockPointer();
    ASSERT_NE(lock, nullptr);
    zund::FrameworkStop();
    EXPECT_EQ(zund::LogLockPointer(), nullptr);
    lock->Lock(); // the word outlives the stop
    EXPECT_TRUE(lock->IsHeld());
    lock->Unlock();
    const std::string longMessage(2000, 'x'); // past the stack buffer: formatted in the shared one
    std::FILE* sink = std::tmpfile();
    // A 2,000-character message still formats and writes after the stop, and the lock it used is
    // released afterwards.
    EXPECT_EQ(WriteLog(sink, "%s", longMessage.c_str()), 2000);
    EXPECT_FALSE(lock->IsHeld());
    std::fclose(sink);
}

TEST(FrameworkDeathTest, FiberSupportWithoutStorageLogsAndEndsTheProcess) {
    // The threadsafe style re-executes the test binary for the child instead of forking a process
    // that may have other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the log writes to standard output
            zund::FrameworkStart(zund::kFrameworkFiberSupport);
        },
        ::testing::KilledBySignal(SIGABRT),
        "Fiber support needs the thread-local-storage to be available\\.");
}

TEST(FrameworkDeathTest, CrashHandlerReportsASegmentationFaultAndExitsWithStatus1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The crash handler must print the signal number, then lines ending with a bracketed
    // hexadecimal address, and end the process with status 1.
    EXPECT_EXIT(
        {
            zund::FrameworkStart(zund::kFrameworkCrashHandler);
            // A real fault: a write to a page that allows no access.
            void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
        },
        ::testing::ExitedWithCode(1), "Unhandled exception 11:\n(.*\n)*.*\\[0x[0-9a-f]+\\]");
}

} // namespace
