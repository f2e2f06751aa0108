// The ravik-kmrd program itself: statuses, the assertion report and the version.
#include <poll.h>
#include <regex>
#include <sys/eventfd.h>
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
    EXPECT_NE(run.output.find("section table at 0x0, 44 bytes, outside the"), std::string::npos) << run.output;
}

// As the console ends a game: SIGTERM (blocked at the start, as tamsel-mcp starts games) once frames
// are presented. The program ends normally, with the screenshot and the play time written.
TEST(Program, SigtermEndsTheRunWithScreenshotAndPlayTime) {
    TemporaryDirectory directory;
    writeBytes(directory / "time", {'1', '2', '3'});
    // The program reads the wait descriptor before its first present: once it holds 0, frames run.
    const int wait = eventfd(1, EFD_CLOEXEC);
    ASSERT_GE(wait, 0);
    const int inherited = dup(wait);  // without close-on-exec
    const ProgramRun run = runProgram(
        {"-rom", LOADCHECK_IMAGE, "--save-screenshot-on-quit", directory / "shot.png", "-no-audio", "-no-cpurender",
         "--load-time-path", directory / "time", "--save-time-path", directory / "time", "--wait-transition-fd",
         std::to_string(inherited)},
        [&](pid_t child) {
            pollfd descriptor{wait, POLLIN, 0};
            for (int tries = 0; tries < 600 && poll(&descriptor, 1, 0) == 1; ++tries) usleep(50000);
            usleep(200000);
            kill(child, SIGTERM);
        });
    close(inherited);
    close(wait);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(directory / "shot.png"));
    const std::string time = readText(directory / "time");
    EXPECT_TRUE(std::regex_match(time, std::regex("[0-9]+"))) << time;
    EXPECT_GE(std::stoul(time), 123u);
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
