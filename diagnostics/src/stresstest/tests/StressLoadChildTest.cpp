// The CPU load child in-process: how it is started, stopped and reaped, with the test load of ours at
// TAMSEL_ROOT/usr/bin/tamsel-cpu-hog.
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

#include "diagnostics/src/stresstest/StressTest.h"
#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/src/stresstest/tests/TestCpuHogRoot.h"

namespace zund::diag::testing {
namespace {

// The test load reports its pid, niceness and variable count, and writes its quit file from its
// SIGQUIT handler.
TEST(StressLoadChild, StartedAtNicePlusTenWithoutArgumentsOrEnvironmentAndStoppedBySigquit) {
    zund::testing::TemporaryDirectory folder;
    TestCpuHogRoot hog(TEST_CPU_HOG, folder.Path(), true);
    // Points TAMSEL_ROOT at the folder so the load program is found in the copy under usr/bin.
    RootVariable root(hog.root());
    pid_t child = 0;
    ::testing::internal::CaptureStderr();
    {
        // The inner scope runs the destructor, and with it the stop, before the checks after it.
        StressTest stress(0);
        stress.startLoadChild();
        child = stress.loadChild;
        ASSERT_GT(child, 1);
        stress.update(16'667);
        EXPECT_TRUE(stress.loadActive);
        // expectedHogLine adds 10 to this process's own niceness, capped at 19, and expects an
        // empty environment.
        EXPECT_EQ(hog.awaitReport(), "pid " + std::to_string(child) + "\n" + expectedHogLine());
        // The load is still spinning, so no quit file has been written yet.
        EXPECT_FALSE(hog.quitWritten());
    }
    // No error line means the child ended within quitWait.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(hog.quitWritten()) << "ended by its SIGQUIT handler";
    EXPECT_TRUE(processGone(child)) << "reaped by the teardown";
}

TEST(StressLoadChild, NoProgramFileNoChild) {
    zund::testing::TemporaryDirectory folder;
    // With no program file, stat fails and no fork happens.
    TestCpuHogRoot hog(TEST_CPU_HOG, folder.Path(), false);
    RootVariable root(hog.root());
    StressTest stress(0);
    stress.startLoadChild();
    EXPECT_EQ(stress.loadChild, 0);
    stress.update(16'667);
    EXPECT_FALSE(stress.loadActive);
}

TEST(StressLoadChild, LoadIgnoringSigquitIsKilledAfterTheBound) {
    zund::testing::TemporaryDirectory folder;
    TestCpuHogRoot hog(TEST_CPU_HOG, folder.Path(), true);
    hog.ignoreQuit();
    RootVariable root(hog.root());
    pid_t child = 0;
    ::testing::internal::CaptureStderr();
    {
        StressTest stress(0);
        // Shortened so that the SIGKILL path is reached after 50 ms.
        stress.quitWait = std::chrono::milliseconds(50);
        stress.startLoadChild();
        child = stress.loadChild;
        ASSERT_GT(child, 1);
        // Its handler set: SIGQUIT now finds it ignoring the signal.
        ASSERT_NE(hog.awaitReport(), "");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "error: cpu load " + std::to_string(child) + " did not stop on SIGQUIT within 50 ms, killing it\n");
    // SIGKILL gives the load no chance to write its quit file.
    EXPECT_FALSE(hog.quitWritten());
    EXPECT_TRUE(processGone(child));
}

// A program file that cannot be run: the child exists (load active) until the teardown reaps it.
TEST(StressLoadChild, FailedExecStaysActiveUntilTeardown) {
    zund::testing::TemporaryDirectory folder;
    TestCpuHogRoot hog(TEST_CPU_HOG, folder.Path(), false);
    // A text file passes the stat check, but execve fails and the child exits with 1.
    std::ofstream(hog.bin() / "tamsel-cpu-hog") << "not a program\n";
    RootVariable root(hog.root());
    pid_t child = 0;
    ::testing::internal::CaptureStderr();
    {
        StressTest stress(0);
        stress.startLoadChild();
        child = stress.loadChild;
        ASSERT_GT(child, 1);
        // Ended with status 1 and not yet reaped.
        siginfo_t info{};
        // WNOWAIT leaves the child a zombie, so the teardown still has it to reap.
        ASSERT_EQ(waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
        EXPECT_EQ(info.si_status, 1);
        stress.update(16'667);
        // loadActive tests only the pid, so an exited child still counts as active.
        EXPECT_TRUE(stress.loadActive);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "an ended child is reaped at once";
    // The zombie is gone too, so the teardown did reap it.
    EXPECT_TRUE(processGone(child));
}

} // namespace
} // namespace zund::diag::testing
