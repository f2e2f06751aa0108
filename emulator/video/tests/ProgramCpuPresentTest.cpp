// The program itself on the fake framebuffer: without -no-cpurender its presents pan the pages, and the
// exit animation pans 109 times between the start and the finish descriptor writes.
#include <gtest/gtest.h>
#include <sys/eventfd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/tests/ProgramRunner.h"

namespace {

// exitStatus starts at -1 until a run fills it in.
struct ProgramRun {
    int exitStatus = -1;
    std::string output;
};

// RAVIK_FAKE_FB=1 in the child's environment puts it on the fake framebuffer. The returned output
// joins standard output and standard error.
ProgramRun runWithFakeFramebuffer(std::vector<std::string> words) {
    zund::testing::ProgramRequest request;
    request.program = RAVIK_KMRD_PROGRAM;
    request.arguments = std::move(words);
    request.environment = {{"RAVIK_FAKE_FB", "1"}};
    request.streams = zund::testing::OutputStreams::merged;
    const zund::testing::ProgramResult result = zund::testing::runProgram(request);
    return {result.exitStatus, result.standardOutput + result.standardError};
}

TEST(ProgramCpuPresent, FakeFramebufferCountsPans) {
    // Each latency option runs the same 30-frame program.
    for (const char* latency : {"-lowlatency", "-no-lowlatency"}) {
        const ProgramRun run = runWithFakeFramebuffer({"-rom", LOADCHECK_IMAGE, "-no-audio", "-during-frames", "30", latency});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        std::smatch match;
        // The count is taken from the fake's report line in the output.
        ASSERT_TRUE(std::regex_search(run.output, match, std::regex("fake framebuffer: pans=([0-9]+)"))) << run.output;
        // At least 25 pans in 30 frames are required, not one per frame.
        EXPECT_GE(std::stoi(match[1]), 25) << latency << "\n" << run.output;
    }
}

// The child inherits both descriptors; the fake in the child reports what it saw of them at its pans.
TEST(ExitTransitionProgram, PansBetweenTheDescriptorWrites) {
    for (const char* latency : {"-lowlatency", "-no-lowlatency"}) {
        SCOPED_TRACE(latency);
        // EFD_CLOEXEC is left off so that the child keeps both descriptors across exec and can
        // write to them.
        const int start = eventfd(0, EFD_NONBLOCK), finish = eventfd(0, EFD_NONBLOCK);
        ASSERT_GE(start, 0);
        ASSERT_GE(finish, 0);
        const ProgramRun run = runWithFakeFramebuffer({"-rom", LOADCHECK_IMAGE, "-no-audio", "-during-frames", "10",
                                                       latency, "--transition-to-menu-at-exit", "--start-transition-fd",
                                                       std::to_string(start), "--finish-transition-fd",
                                                       std::to_string(finish)});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        std::smatch match;
        // The capture is the rest of the report line, which is compared as a whole below.
        ASSERT_TRUE(std::regex_search(run.output, match, std::regex("exit transition: (pans=.*)"))) << run.output;
        // The report is echoed into the test log for both latency modes.
        std::printf("%s\n", match[1].str().c_str());
        EXPECT_EQ(match[1].str(), "pans=109 start-before-pan1=yes finish-after-pan109=yes") << run.output;
        eventfd_t value = 0;
        // Each counter reads exactly 1, so the child wrote each descriptor once. The read also
        // resets the counter.
        EXPECT_EQ(eventfd_read(start, &value), 0);
        EXPECT_EQ(value, 1u);
        EXPECT_EQ(eventfd_read(finish, &value), 0);
        EXPECT_EQ(value, 1u);
        close(start);
        close(finish);
    }
}

} // namespace
