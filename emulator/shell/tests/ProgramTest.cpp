// The ravik-kmrd program itself: statuses, the assertion report and the version.
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace shell_test {
namespace {

TEST(Program, MissingValueShowsUsage) {
    const ProgramRun run = runProgram({"-fp"});
    EXPECT_EQ(run.exitStatus, 86);
    EXPECT_EQ(run.output.rfind("Missing value after -fp\nUsage: ravik-kmrd [options]\n", 0), 0u) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 2 + 1 + 50);
}

TEST(Program, MissingRomFile) {
    TemporaryDirectory directory;
    const ProgramRun run = runProgram({"-rom", directory / "none.vxrom"});
    EXPECT_EQ(run.exitStatus, 241);
    EXPECT_NE(run.output.find("Couldn't load ROM " + directory / "none.vxrom"), std::string::npos);
}

TEST(Program, Version) {
    const ProgramRun run = runProgram({"--version", "-fp"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(std::regex_match(run.output, std::regex("[0-9a-f]{40}\n"))) << run.output;
}

TEST(Program, StartsThenRefusesTheContainer) {
    TemporaryDirectory directory;
    writeBytes(directory / "a.vxrom", {0x00, 0x01});  // passes start-up, too short for a container
    const ProgramRun run = runProgram({"-rom", directory / "a.vxrom", "-no-audio"});
    EXPECT_EQ(run.exitStatus, 15) << run.output;
    EXPECT_NE(run.output.find("Bad .vxrom image: section table outside the file"), std::string::npos) << run.output;
}

TEST(AssertionReport, BoundedDemangledStackOnStderr) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        assertionFailed();
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[1024];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
    EXPECT_EQ(report.rfind("Assertion failed: \n(0)\n", 0), 0u) << report;
    EXPECT_NE(report.find("assertionFailed()+0x"), std::string::npos) << report;
    EXPECT_LE(report.size(), 4096u);
}

} // namespace
} // namespace shell_test
