/*
 * Tests process spawning and the Child handle through a probe program driven by flags: exit with a
 * code, sleep, write to an inherited descriptor, ignore SIGTERM, start a grandchild, print to its
 * outputs, and write a report of key values about itself such as its descriptors, blocked signals,
 * working directory, process group and stack limit. spawn takes a command line, a working
 * directory, an output mode, the caller's TransitionEvents and a signal-mask mode; the Child it
 * returns is then waited on, polled for transitions or stopped. A second fixture swaps the
 * sendSignal entry of the process-call table for a recorder, so the signals Child sends can be
 * checked without reaching unrelated processes.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <ostream>
#include <set>
#include <sstream>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "mcp/ChildProcess.h"
#include "mcp/StackLimit.h"
#include "mcp/platform/ProcessCalls.h"
#include "mcp/tests/ProcessTestSupport.h"
#include "mcp/tests/TestFiles.h"

using namespace zund::tamsel;
using namespace zund::tamsel::process;
using namespace std::chrono_literals;

namespace {

// A failed spawn is reported as a test failure but still yields an empty Child, so the calling
// test runs on and its later checks fail instead of it reading a missing value.
Child start(const std::string& arguments, TransitionEvents& events,
            ChildSignalMask mask = ChildSignalMask::Restored, ChildOutput output = ChildOutput::Inherited,
            const std::string& workingDirectory = "") {
    auto child = spawn(mcp_test::childProbe() + " " + arguments, workingDirectory, output, events, mask);
    EXPECT_TRUE(child.ok()) << "error " << child.error();
    return child.ok() ? std::move(child.value()) : Child();
}

// For tests that need no transition descriptors: the events object is empty and local to the call.
Child start(const std::string& arguments) {
    TransitionEvents none;
    return start(arguments, none);
}

// The report's "fds" value is a blank-separated list of descriptor numbers; reading stops at the
// first word that is not a number.
std::set<int> descriptorsOf(const std::string& report) {
    std::istringstream words(mcp_test::reportValue(report, "fds"));
    std::set<int> descriptors;
    for (int descriptor; words >> descriptor;)
        descriptors.insert(descriptor);
    return descriptors;
}

// "sigblk" is a hexadecimal mask in which signal n is bit n-1, as bit() computes: SIGTERM, signal
// 15, is bit 14, 0x4000.
uint64_t blockedMask(const std::string& report) {
    return std::stoull(mcp_test::reportValue(report, "sigblk"), nullptr, 16);
}

uint64_t bit(int signal) {
    return uint64_t(1) << (signal - 1);
}

// Raw wait words follow the Linux layout: a zero low byte means an exit with the code in the high
// byte, the low seven bits hold a terminating signal, a low byte of 0x7F means stopped, and 0xFFFF
// means continued. The cases show the exit code read as a signed byte (0xFF00 gives -1) and the
// core-dump bit 0x80 dropped (0x8F gives signal 15).
TEST(Status, FromWaitStatus) {
    struct Case {
        int word;
        Status expected;
    };
    const Case cases[] = {
        {0x0000, {true, false, false, false, 0, 0, 0, 0x0000}},
        {0x0300, {true, false, false, false, 3, 0, 0, 0x0300}},
        {0xFF00, {true, false, false, false, -1, 0, 0, 0xFF00}},
        {0x0009, {false, true, false, false, 0, 9, 0, 0x0009}},
        {0x008F, {false, true, false, false, 0, 15, 0, 0x008F}},
        {0x137F, {false, false, true, false, 0, 0, 0x13, 0x137F}},
        {0xFFFF, {false, false, false, true, 0, 0, 0, 0xFFFF}},
    };
    for (const Case& c : cases) {
        const Status s = Status::fromWaitStatus(c.word);
        const Status& e = c.expected;
        EXPECT_TRUE(s.exited == e.exited && s.signaled == e.signaled && s.stopped == e.stopped &&
                    s.continued == e.continued && s.exitCode == e.exitCode && s.termSignal == e.termSignal &&
                    s.stopSignal == e.stopSignal && s.rawStatus == e.rawStatus)
            << std::hex << "word 0x" << c.word << " gave exited " << s.exited << " signaled " << s.signaled
            << " stopped " << s.stopped << " continued " << s.continued << std::dec << " exitCode "
            << s.exitCode << " termSignal " << s.termSignal << " stopSignal " << s.stopSignal;
    }
}

// Exit statuses above 127 come back negative, 128 as -128 and 255 as -1; after wait the pid is -1
// and the waiter future is spent.
TEST(Spawn, ExitCodes) {
    struct Case {
        int exit;
        int expected;
    };
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{127, 127}, Case{128, -128}, Case{255, -1}}) {
        Child child = start("--exit " + std::to_string(c.exit));
        const Status status = child.wait();
        EXPECT_TRUE(status.exited) << "exit " << c.exit;
        EXPECT_EQ(status.exitCode, c.expected) << "exit " << c.exit;
        EXPECT_EQ(child.pid, -1);
        EXPECT_FALSE(child.waiterResult.valid());
    }
}

TEST(Spawn, MissingProgramFailsWithoutZombie) {
    // With the wait descriptor omitted the events still hold start and finish, which the failed
    // spawn must leave open and with the caller.
    TransitionEvents events = std::move(TransitionEvents::create(WaitDescriptor::Omitted).value());
    const int start = events.start;
    auto child =
        spawn("/nonexistent/program --x", "", ChildOutput::Inherited, events, ChildSignalMask::Restored);
    EXPECT_EQ(child.error(), ChildStartFailed);
    EXPECT_EQ(events.start, start) << "the caller keeps its descriptors on failure";
    EXPECT_GE(fcntl(events.start, F_GETFD), 0);
    EXPECT_TRUE(mcp_test::zombieChildren().empty());

    // An empty command line and one whose program path is empty both fail the same way, and still
    // leave no unreaped child.
    EXPECT_EQ(spawn("", "", ChildOutput::Inherited, events, ChildSignalMask::Restored).error(),
              ChildStartFailed);
    EXPECT_EQ(spawn(" /bin/true", "", ChildOutput::Inherited, events, ChildSignalMask::Restored).error(),
              ChildStartFailed)
        << "a leading blank gives an empty program path";
    EXPECT_TRUE(mcp_test::zombieChildren().empty());
}

TEST(Spawn, WorkingDirectoryIsCreated) {
    mcp_test::TemporaryDirectory directory;
    // umask can only be read by setting it, so it is set to 0 and restored at once; the created
    // directory must have mode 0755 with those bits removed.
    const mode_t mask = umask(0);
    umask(mask);
    TransitionEvents none;
    // work/dir does not exist yet; spawn creates both levels and the probe reports the result as
    // its working directory.
    Child child = start("--report " + (directory / "report"), none, ChildSignalMask::Restored,
                        ChildOutput::Inherited, directory / "work/dir");
    child.wait();
    EXPECT_EQ(mcp_test::reportValue(mcp_test::readFile(directory / "report"), "cwd"), directory / "work/dir");
    struct stat info {};
    ASSERT_EQ(stat((directory / "work/dir").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755 & ~mask);

    // A path below a regular file cannot be created, so spawn fails with ChildStartFailed.
    directory.write("file", "x");
    auto failed = spawn(mcp_test::childProbe(), directory / "file/dir", ChildOutput::Inherited, none,
                        ChildSignalMask::Restored);
    EXPECT_EQ(failed.error(), ChildStartFailed);
}

TEST(Spawn, QuietDiscardsOutputButKeepsInput) {
    mcp_test::TemporaryDirectory directory;
    const std::string report = directory / "report";
    // Both modes run the same probe, which prints to-out and to-err and reports where its
    // descriptors 0, 1 and 2 lead.
    for (ChildOutput output : {ChildOutput::Inherited, ChildOutput::Quiet}) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        TransitionEvents none;
        Child child = start("--stdout to-out --stderr to-err --report " + report, none,
                            ChildSignalMask::Restored, output);
        child.wait();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string text = mcp_test::readFile(report);
        // readlink writes no terminating zero; the zero-filled buffer and the byte held back keep
        // the result a string.
        char ownInput[256] = {};
        readlink("/proc/self/fd/0", ownInput, sizeof ownInput - 1);
        EXPECT_EQ(mcp_test::reportValue(text, "fd0"), ownInput);
        if (output == ChildOutput::Quiet) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(err, "");
            EXPECT_EQ(mcp_test::reportValue(text, "fd1"), "/dev/null");
            EXPECT_EQ(mcp_test::reportValue(text, "fd2"), "/dev/null");
        } else {
            EXPECT_EQ(out, "to-out\n");
            EXPECT_EQ(err, "to-err\n");
        }
    }
}

TEST(Spawn, OnlyTransitionDescriptorsAreInherited) {
    mcp_test::TemporaryDirectory directory;
    const int plain = open("/dev/null", O_RDONLY); // no close-on-exec: must still not reach the child
    // An eventfd that the events object does not hold must stay out of the child as well.
    const int unrelatedEvent = eventfd(0, 0);
    TransitionEvents events = std::move(TransitionEvents::create(WaitDescriptor::Created).value());
    // Taken before the start because spawn moves the wait descriptor into the child and sets
    // events.wait to -1; the child must see exactly 0, 1, 2 and the three transition descriptors.
    const std::set<int> expected = {0, 1, 2, events.wait, events.start, events.finish};
    Child child = start("--report " + (directory / "report"), events);
    EXPECT_EQ(events.wait, -1) << "taken over by the child";
    child.wait();
    EXPECT_EQ(descriptorsOf(mcp_test::readFile(directory / "report")), expected);
    // F_GETFD returning 0 shows spawn did not mark the parent's own descriptor close-on-exec to
    // keep it from the child.
    EXPECT_EQ(fcntl(plain, F_GETFD), 0) << "the parent's own descriptor is untouched";
    close(plain);
    close(unrelatedEvent);
}

// Blocked hands the child SIGINT, SIGQUIT and SIGTERM blocked, Restored hands it none of them, and
// afterwards the parent's own mask is back without SIGTERM.
TEST(Spawn, SignalMask) {
    mcp_test::TemporaryDirectory directory;
    const uint64_t stopSignals = bit(SIGINT) | bit(SIGQUIT) | bit(SIGTERM);
    TransitionEvents none;
    Child game = start("--report " + (directory / "game"), none, ChildSignalMask::Blocked);
    game.wait();
    EXPECT_EQ(blockedMask(mcp_test::readFile(directory / "game")) & stopSignals, stopSignals);

    Child menu = start("--report " + (directory / "menu"), none, ChildSignalMask::Restored);
    menu.wait();
    EXPECT_EQ(blockedMask(mcp_test::readFile(directory / "menu")) & stopSignals, 0u);

    sigset_t parentMask;
    pthread_sigmask(SIG_SETMASK, nullptr, &parentMask);
    EXPECT_FALSE(sigismember(&parentMask, SIGTERM)) << "the parent's mask is restored after the start";
}

TEST(Spawn, ChildrenOwnProcessGroupAndStack) {
    mcp_test::TemporaryDirectory directory;
    Child child = start("--report " + (directory / "report"));
    const pid_t pid = child.pid;
    child.wait();
    const std::string report = mcp_test::readFile(directory / "report");
    // The child leads a process group of its own, its group id equal to its pid, which is the
    // group killGroup signals as the negated pid.
    EXPECT_EQ(mcp_test::reportValue(report, "pgid"), std::to_string(pid));
    EXPECT_EQ(mcp_test::reportValue(report, "stack"), std::to_string(kChildStackLimit));
}

TEST(Child, PollTransition) {
    TransitionEvents events = std::move(TransitionEvents::create(WaitDescriptor::Omitted).value());
    const std::string startFd = std::to_string(events.start);
    Child child = start("--write-fd " + startFd + " --exit 0", events);
    // Waiting on the waiter future makes sure the probe has ended before the first poll; the start
    // it wrote is still reported first, and the end only on the next poll.
    child.waiterResult.wait(); // ended before the first look
    EXPECT_EQ(child.pollTransition(), Transition::Requested) << "a start written before the end counts";
    EXPECT_EQ(child.pollTransition(), Transition::Ended);
    EXPECT_TRUE(child.wait().exited);

    TransitionEvents second = std::move(TransitionEvents::create(WaitDescriptor::Omitted).value());
    const std::string finishFd = std::to_string(second.finish);
    // This probe sleeps before writing to finish, so it is still running at the first poll.
    Child sleeper = start("--sleep 300 --write-fd " + finishFd, second);
    mcp_test::KillAtEnd guard{sleeper};
    EXPECT_EQ(sleeper.pollTransition(), Transition::Running);
    // Writing the start descriptor from the parent side is enough for the poll to report
    // Requested.
    ASSERT_EQ(eventfd_write(sleeper.events.start, 1), 0);
    EXPECT_EQ(sleeper.pollTransition(), Transition::Requested);
    EXPECT_EQ(waitEventFd(sleeper.events.finish, 5s), EventWait::Counted);
    sleeper.wait();
    // After collection the transition descriptors are closed and set to -1 and no waiter result is
    // left, so the poll falls back to Running.
    EXPECT_EQ(sleeper.events.start, -1) << "collected: descriptors closed";
    EXPECT_EQ(sleeper.pollTransition(), Transition::Running) << "no waiter result left";
}

TEST(Child, WaitForPendingAndEnded) {
    Child child = start("--sleep 200 --exit 7");
    // A short waitFor returns a Status with every flag false and leaves the child uncollected with
    // its pid.
    const Status pending = child.waitFor(10ms);
    EXPECT_FALSE(pending.exited || pending.signaled || pending.stopped || pending.continued);
    EXPECT_NE(child.pid, -1);
    const Status ended = child.waitFor(10s);
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.exitCode, 7);
    EXPECT_EQ(child.pid, -1);
    EXPECT_EQ(child.wait().exitCode, 7) << "a collected child keeps its status";
}

TEST(Child, WaitOrKillStopsTheWholeGroup) {
    mcp_test::TemporaryDirectory directory;
    TransitionEvents events = std::move(TransitionEvents::create(WaitDescriptor::Omitted).value());
    const std::string startFd = std::to_string(events.start);
    // The probe ignores SIGTERM, starts a grandchild whose pid it writes to a file, then sleeps;
    // the test reads that file only after the start event arrives.
    Child child = start("--ignore-term --grandchild " + (directory / "grandchild") + " --write-fd " +
                            startFd + " --sleep 30000",
                        events, ChildSignalMask::Blocked);
    mcp_test::KillAtEnd guard{child};
    ASSERT_EQ(waitEventFd(child.events.start, 5s), EventWait::Counted);
    const int grandchild = std::stoi(mcp_test::readFile(directory / "grandchild"));
    // The probe ignores this SIGTERM, so waitOrKill must wait out its full 200 ms and then end the
    // child with SIGKILL.
    kill(child.pid, SIGTERM);

    const auto before = std::chrono::steady_clock::now();
    const Status status = child.waitOrKill(200ms);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, 200ms);
    EXPECT_LT(waited, 5s);
    EXPECT_TRUE(status.signaled);
    EXPECT_EQ(status.termSignal, SIGKILL);
    // The grandchild's end is checked by polling every 2 ms for up to two minutes rather than
    // once.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!mcp_test::processGone(grandchild) && std::chrono::steady_clock::now() < giveUp)
        usleep(2000);
    EXPECT_TRUE(mcp_test::processGone(grandchild));
}

TEST(Child, WaitOrKillOnEndedChildReturnsAtOnce) {
    Child child = start("--exit 4");
    // With the probe already ended, waitOrKill returns its status well inside a second although
    // given 10 s.
    child.waiterResult.wait();
    const auto before = std::chrono::steady_clock::now();
    const Status status = child.waitOrKill(10s);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(status.exitCode, 4);
    EXPECT_EQ(child.pid, -1);
}

// Records every signal the children send through the process calls. Only a signal to the one child a
// test names reaches the kernel, so a missing guard can never signal init or every process.
struct SentSignal {
    pid_t target;
    int signal;
    bool operator==(const SentSignal& other) const { return target == other.target && signal == other.signal; }
};
// recordSignal is stored as a plain function, so the recorder keeps its state in these globals;
// the fixture resets both.
std::vector<SentSignal> sentSignals;
// 0 lets no signal through; a test sets it to a live child's pid so that child's own signals still
// arrive.
pid_t deliveredChild = 0;

int recordSignal(pid_t target, int signal) {
    sentSignals.push_back({target, signal});
    // Only deliveredChild itself or its group, the negated pid, reaches the kernel; every other
    // target, 0, -1 and 1 included, is only recorded and reported as sent with 0.
    if (deliveredChild > 1 && (target == deliveredChild || target == -deliveredChild))
        return platform::systemProcessCalls().sendSignal(target, signal);
    return 0;
}

std::ostream& operator<<(std::ostream& out, const SentSignal& sent) {
    return out << "(" << sent.target << ", " << sent.signal << ")";
}

class RecordedSignals : public testing::Test {
protected:
    RecordedSignals() {
        sentSignals.clear();
        deliveredChild = 0;
        // Only the sendSignal entry is replaced; the destructor restores the whole table from the
        // system calls so the recorder never outlives the test.
        platform::processCalls().sendSignal = recordSignal;
    }
    ~RecordedSignals() override {
        platform::processCalls() = platform::systemProcessCalls();
        deliveredChild = 0;
    }
};

TEST_F(RecordedSignals, CollectedOrEmptyChildrenSendNoSignal) {
    // A default Child has pid -1; waitOrKill, killGroup and askToStop on it, and killGroup and
    // askToStop on a collected child, must send nothing, and killGroup on the collected child
    // returns its old exited status.
    Child empty;
    EXPECT_EQ(empty.pid, -1);
    const Status none = empty.waitOrKill(1s);
    EXPECT_FALSE(none.exited || none.signaled);
    EXPECT_FALSE(empty.killGroup().signaled);
    empty.askToStop();

    Child child = start("--exit 0");
    child.wait();
    const Status again = child.killGroup();
    EXPECT_TRUE(again.exited) << "collected: the old status, no kill";
    child.askToStop();
    EXPECT_EQ(sentSignals, std::vector<SentSignal>{});
}

// A child whose result is still to be taken but whose pid is 1 or below (never a real child of ours):
// the pid guard alone keeps the signals from init, our own group and every process.
TEST_F(RecordedSignals, PidOfOneOrBelowIsNeverSignalled) {
    for (pid_t pid : {1, 0, -1}) {
        std::promise<Status> ended;
        ended.set_value(Status::fromWaitStatus(0));
        // Each Child holds a future already set to a normal exit, so killGroup returns that status
        // without any signal going to 1, 0 or -1.
        Child child(pid, ended.get_future(), TransitionEvents());
        child.askToStop();
        EXPECT_TRUE(child.killGroup().exited) << "pid " << pid;
        EXPECT_EQ(sentSignals, std::vector<SentSignal>{}) << "pid " << pid;
        sentSignals.clear();
    }
}

TEST_F(RecordedSignals, LiveChildGetsOneKillToItsGroup) {
    TransitionEvents events = std::move(TransitionEvents::create(WaitDescriptor::Omitted).value());
    const std::string startFd = std::to_string(events.start);
    Child child = start("--ignore-term --write-fd " + startFd + " --sleep 30000", events,
                        ChildSignalMask::Blocked);
    ASSERT_GT(child.pid, 1);
    // Lets this child's signals, and only them, pass through recordSignal to the kernel.
    deliveredChild = child.pid;
    mcp_test::KillAtEnd guard{child};
    ASSERT_EQ(waitEventFd(child.events.start, 5s), EventWait::Counted);
    const pid_t pid = child.pid;

    child.askToStop();
    EXPECT_EQ(sentSignals, (std::vector<SentSignal>{{pid, SIGTERM}})) << "to the child alone";
    sentSignals.clear();
    // killGroup sends SIGKILL to the negated pid, the child's process group, and returns the
    // status it then collects.
    const Status status = child.killGroup();
    EXPECT_TRUE(status.signaled);
    EXPECT_EQ(status.termSignal, SIGKILL);
    EXPECT_EQ(sentSignals, (std::vector<SentSignal>{{-pid, SIGKILL}}));
    child.killGroup();
    EXPECT_EQ(sentSignals.size(), 1u) << "collected: no second kill";
}

TEST(Child, MoveLeavesNothingBehind) {
    TransitionEvents events = std::move(TransitionEvents::create(WaitDescriptor::Created).value());
    Child child = start("--exit 0", events);
    // Move construction and move assignment leave the source with pid -1, no waiter result and all
    // three descriptors -1, while the new owner keeps them and can still wait.
    Child moved(std::move(child));
    EXPECT_EQ(child.pid, -1);
    EXPECT_FALSE(child.waiterResult.valid());
    EXPECT_EQ(child.events.wait, -1);
    EXPECT_EQ(child.events.start, -1);
    EXPECT_EQ(child.events.finish, -1);
    Child assigned;
    assigned = std::move(moved);
    EXPECT_EQ(moved.pid, -1);
    EXPECT_NE(assigned.events.start, -1);
    EXPECT_TRUE(assigned.wait().exited);
}

TEST(Child, SpawnProbeSeesOnlyItsDescriptors) {
    // A separate program prints "events" with its wait, start and finish descriptors, then the
    // descriptor numbers listed for its child.
    FILE* output = popen(mcp_test::testProgram("mcp_test_spawn_probe").c_str(), "r");
    ASSERT_NE(output, nullptr);
    int wait = -1, start = -1, finish = -1;
    ASSERT_EQ(fscanf(output, "events %d %d %d", &wait, &start, &finish), 3);
    std::set<int> listed;
    for (int descriptor; fscanf(output, "%d", &descriptor) == 1;)
        listed.insert(descriptor);
    EXPECT_EQ(pclose(output), 0);
    std::set<int> expected = {0, 1, 2, wait, start, finish};
    // The listing holds one entry beyond the six expected, the listing program's own directory
    // descriptor.
    ASSERT_EQ(listed.size(), expected.size() + 1) << "and ls's own directory descriptor";
    for (int descriptor : expected)
        EXPECT_EQ(listed.count(descriptor), 1u) << descriptor;
}

} // namespace
