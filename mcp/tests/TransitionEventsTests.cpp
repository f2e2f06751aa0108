/*
 * Tests the eventfd trio that marks child transitions and the spawn paths that use it. The checks
 * cover creation order and flags, one-count-per-wait reads, move ownership, waitEventFd timing and
 * errors, and that failing kernel calls leave no open descriptor or unreaped child. Tests that
 * swap entries of platform::processCalls() use the FailingCalls fixture, whose destructor puts the
 * system table back so later tests run on real calls. Descriptor counts are taken after any
 * descriptors the test itself keeps, so only the net change of the code under test is compared.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "mcp/ChildProcess.h"
#include "mcp/platform/ProcessCalls.h"
#include "mcp/tests/ProcessTestSupport.h"

using namespace zund::tamsel;
using namespace zund::tamsel::process;
using namespace std::chrono_literals;

namespace {

// Replaces kernel calls for one test and puts the real ones back afterwards.
class FailingCalls : public testing::Test {
protected:
    // Restores the whole table, so a test may swap any entry and leave it swapped.
    ~FailingCalls() override { platform::processCalls() = platform::systemProcessCalls(); }
};

// Each fake sets errno and yields -1 through the comma operator, the way a failed kernel call
// reports.
int failingPipe(int*) {
    return errno = EMFILE, -1;
}
pid_t failingFork() {
    return errno = EAGAIN, -1;
}
int failingEventFd() {
    return errno = EMFILE, -1;
}

// A global, since a plain function pointer cannot capture a count.
int eventFdsLeft = 0;
// Post-decrement: with 2 left, calls one and two get real eventfds (2→1, 1→0) and call three fails
// with EMFILE.
int eventFdAfterSome() {
    return eventFdsLeft-- > 0 ? platform::systemProcessCalls().createEventFd() : (errno = EMFILE, -1);
}

TEST(TransitionEvents, Create) {
    auto withWait = TransitionEvents::create(WaitDescriptor::Created);
    ASSERT_TRUE(withWait.ok());
    EXPECT_GE(withWait->wait, 0);
    EXPECT_GE(withWait->start, 0);
    EXPECT_GE(withWait->finish, 0);
    EXPECT_LT(withWait->wait, withWait->start) << "made in the order wait, start, finish";
    EXPECT_LT(withWait->start, withWait->finish);
    // Comparing to exactly FD_CLOEXEC also requires no other descriptor flag to be set.
    EXPECT_EQ(fcntl(withWait->start, F_GETFD), FD_CLOEXEC);

    auto without = TransitionEvents::create(WaitDescriptor::Omitted);
    ASSERT_TRUE(without.ok());
    EXPECT_EQ(without->wait, -1);
    EXPECT_GE(without->start, 0);
}

TEST(TransitionEvents, SemaphoreCounts) {
    // One write of 2 must satisfy exactly two zero-time waits, each taking a single count; the
    // third finds none.
    TransitionEvents events = std::move(TransitionEvents::create(WaitDescriptor::Omitted).value());
    ASSERT_EQ(eventfd_write(events.start, 2), 0);
    EXPECT_EQ(waitEventFd(events.start, 0us), EventWait::Counted);
    EXPECT_EQ(waitEventFd(events.start, 0us), EventWait::Counted);
    EXPECT_EQ(waitEventFd(events.start, 0us), EventWait::TimedOut);
}

TEST(TransitionEvents, OwnershipMovesAndCloses) {
    const int before = mcp_test::countOpenDescriptors();
    {
        TransitionEvents events = std::move(TransitionEvents::create(WaitDescriptor::Created).value());
        TransitionEvents moved(std::move(events));
        EXPECT_EQ(events.wait, -1);
        EXPECT_EQ(events.start, -1);
        EXPECT_EQ(events.finish, -1);
        TransitionEvents assigned = std::move(TransitionEvents::create(WaitDescriptor::Created).value());
        // The +3 below is the moved trio still open, after the one assigned held was closed here.
        assigned = std::move(moved); // closes the three it held
        EXPECT_EQ(mcp_test::countOpenDescriptors(), before + 3);
    }
    // Leaving the scope must close the remaining three.
    EXPECT_EQ(mcp_test::countOpenDescriptors(), before);
}

TEST(WaitEventFd, TimeOutAndErrors) {
    TransitionEvents events = std::move(TransitionEvents::create(WaitDescriptor::Omitted).value());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(waitEventFd(events.start, 30ms), EventWait::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 30ms);

    // Making and closing a pipe gives a number that no longer names an open descriptor.
    int unused[2];
    ASSERT_EQ(pipe(unused), 0);
    close(unused[0]);
    close(unused[1]);
    EXPECT_EQ(waitEventFd(unused[0], 10ms), EventWait::Failed) << "a closed descriptor";
}

TEST(WaitEventFd, NegativeDescriptorFailsAtOnce) {
    for (int descriptor : {-1, -2}) {
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(waitEventFd(descriptor, 20s), EventWait::Failed) << descriptor;
        // Only a wait of the whole time-out is the fault; any delay of a busy machine stays far below it.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 10s) << descriptor;
    }
}

TEST(WaitEventFd, WakesWhenWritten) {
    TransitionEvents events = std::move(TransitionEvents::create(WaitDescriptor::Omitted).value());
    const int descriptor = events.start;
    // The write comes 20 ms after the wait begins, so Counted proves the wait woke on the write
    // instead of timing out.
    std::thread writer([descriptor] {
        std::this_thread::sleep_for(20ms);
        eventfd_write(descriptor, 1);
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(waitEventFd(descriptor, 10s), EventWait::Counted);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    writer.join();
}

TEST_F(FailingCalls, EventFdFailuresLeakNothing) {
    const int before = mcp_test::countOpenDescriptors();
    for (int i = 0; i < 1000; ++i) {
        eventFdsLeft = i % 3; // fail at the first, second or third descriptor
        platform::processCalls().createEventFd = eventFdAfterSome;
        EXPECT_EQ(TransitionEvents::create(WaitDescriptor::Created).error(), EventFdFailed);
    }
    // Every eventfd call now fails, including the first, with no wait descriptor requested.
    platform::processCalls().createEventFd = failingEventFd;
    EXPECT_EQ(TransitionEvents::create(WaitDescriptor::Omitted).error(), EventFdFailed);
    EXPECT_EQ(mcp_test::countOpenDescriptors(), before);
}

TEST_F(FailingCalls, PipeAndForkFailuresLeakNothing) {
    TransitionEvents events = std::move(TransitionEvents::create(WaitDescriptor::Created).value());
    const int before = mcp_test::countOpenDescriptors();
    for (int i = 0; i < 1000; ++i) {
        // Odd rounds fail the pipe with a real fork; even rounds fail the fork with a real pipe,
        // matching the two errors expected below.
        platform::processCalls().createPipe = i % 2 ? failingPipe : platform::systemProcessCalls().createPipe;
        platform::processCalls().forkProcess =
            i % 2 ? platform::systemProcessCalls().forkProcess : failingFork;
        const auto child = spawn("/bin/true", "", ChildOutput::Inherited, events, ChildSignalMask::Restored);
        ASSERT_EQ(child.error(), i % 2 ? StatusPipeFailed : ForkFailed);
        // Each failed spawn must leave errno at 0.
        ASSERT_EQ(errno, 0);
    }
    EXPECT_EQ(mcp_test::countOpenDescriptors(), before);
    EXPECT_NE(events.start, -1) << "the caller keeps its descriptors";
    sigset_t mask;
    // A null new set makes pthread_sigmask only read the current mask.
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGINT)) << "the signal mask is restored after a failed fork";
}

// A missing program must report ChildStartFailed each time, with every failed child reaped, as the
// empty zombie list checks.
TEST(Spawn, ChildStartFailuresLeakNothing) {
    TransitionEvents events = std::move(TransitionEvents::create(WaitDescriptor::Created).value());
    const int before = mcp_test::countOpenDescriptors();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(spawn("/nonexistent", "", ChildOutput::Quiet, events, ChildSignalMask::Blocked).error(),
                  ChildStartFailed);
    }
    EXPECT_EQ(mcp_test::countOpenDescriptors(), before);
    EXPECT_TRUE(mcp_test::zombieChildren().empty());
}

} // namespace
