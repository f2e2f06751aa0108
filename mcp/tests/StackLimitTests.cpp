/*
 * Checks stack limits: a probe program run under a shell with a given ulimit reports the limit it
 * starts with, the one it runs with, and the one its child gets. A second test waits for the real
 * tamsel-mcp to lower its own limit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "mcp/ChildProcess.h"
#include "mcp/tests/ProcessTestSupport.h"
#include "mcp/tests/TestFiles.h"

using namespace zund::tamsel::process;
using namespace std::chrono_literals;

namespace {

// On popen failure this returns an empty string.
std::string runUnderShell(const std::string& script) {
    FILE* output = popen(script.c_str(), "r");
    std::string text;
    char buffer[256];
    while (output && fgets(buffer, sizeof buffer, output))
        text += buffer;
    if (output) pclose(output);
    return text;
}

TEST(StackLimit, ReexecutesOnceAndChildrenGetTheirOwnLimit) {
    const std::string probe = mcp_test::testProgram("mcp_test_stack_probe");
    // Above 262144 bytes the probe re-executes once with a 262144-byte soft limit, so start is
    // printed twice; its child gets 2097152. 8192 KiB is 8388608 bytes, and unlimited shows as the
    // largest 64-bit value.
    EXPECT_EQ(runUnderShell("ulimit -s 8192; exec " + probe),
              "start 8388608\nstart 262144\nrunning 262144\nchild 2097152\n");
    EXPECT_EQ(runUnderShell("ulimit -s unlimited; exec " + probe),
              "start 18446744073709551615\nstart 262144\nrunning 262144\nchild 2097152\n");
    EXPECT_EQ(runUnderShell("ulimit -s 128; exec " + probe), "start 131072\nrunning 131072\nchild 131072\n")
        << "a smaller limit stays; the child cannot go above its hard limit";
}

// Returns the Max stack size row of the process's limits, or an empty string.
std::string stackLimitLine(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (line.rfind("Max stack size", 0) == 0) return line;
    }
    return "";
}

// McpProgram: runs the tamsel-mcp program, which a tree with its console form does not (mcp/CMakeLists.txt).
TEST(McpProgram, RunsWithTheLoweredStackLimit) {
    mcp_test::TemporaryDirectory directory;
    const std::string program = mcp_test::testProgram("tamsel-mcp");
    const std::string script = directory.write("start.sh", "ulimit -s 8192\nexec " + program + " --config " +
                                                               (directory / "missing") + " --no-daemon\n");
    TransitionEvents none;
    auto started =
        spawn("/bin/sh " + script, directory.path(), ChildOutput::Quiet, none, ChildSignalMask::Restored);
    ASSERT_TRUE(started.ok());
    Child& child = started.value();
    mcp_test::KillAtEnd guard{child};

    // The shell execs tamsel-mcp, which re-executes itself: the pid stays the same throughout.
    std::string line;
    // Polls up to two minutes, every 20 ms, until the soft limit shows 262144.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < giveUp) {
        line = stackLimitLine(child.pid);
        if (line.find(" 262144 ") != std::string::npos) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(line.find(" 262144 "), std::string::npos) << line;
    EXPECT_NE(line.find(" 8388608 "), std::string::npos) << "the hard limit is kept: " << line;
    // A zero timeout only checks whether the child has ended, without waiting.
    const Status status = child.waitFor(0ns);
    EXPECT_FALSE(status.exited || status.signaled) << "tamsel-mcp still runs";
}

} // namespace
