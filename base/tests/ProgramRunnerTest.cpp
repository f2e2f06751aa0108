/*
 * Checks runProgram end to end by running /bin/sh scripts and comparing exit status, signal,
 * time-out flag and both streams with expected values. One table covers separate and merged
 * streams, the environment's precedence, the working folder and delivered or blocked stop signals;
 * ScopedVariable sets the test's own variables first so that what the child inherits can be seen.
 * Two more tests cover a hang cut off at the time limit and a program that cannot be spawned.
 */
#include "base/tests/ProgramRunner.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "base/tests/TemporaryDirectory.h"

namespace {

using zund::testing::OutputStreams;
using zund::testing::ProgramRequest;
using zund::testing::ProgramResult;
using zund::testing::StopSignals;

// Sets a variable of the test's own environment for one scope, then puts back what was there.
class ScopedVariable {
public:
    // name_ keeps the pointer, not a copy, so the name must outlive the object; string literals
    // are used here.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

ProgramRequest shell(const std::string& script) {
    ProgramRequest request;
    request.program = "/bin/sh";
    request.arguments = {"-c", script};
    return request;
}

TEST(ProgramRunner, OutputStatusEnvironmentAndSignals) {
    zund::testing::TemporaryDirectory folder;
    // The test's own variables pass; a headless one it sets wins over the default; root and scripts
    // folders are never inherited.
    const ScopedVariable inherited("PROGRAM_RUNNER_INHERITED", "kept");
    const ScopedVariable audio("SDL_AUDIODRIVER", "disk");
    // Set in the test but never passed on: the variables case expects /root-folder and the
    // not-inherited case an empty value.
    const ScopedVariable root("TAMSEL_ROOT", "/inherited");
    struct Case {
        const char* name;
        ProgramRequest request;
        int exitStatus;
        int signal;
        std::string standardOutput;
        std::string standardError;
    };
    ProgramRequest separate = shell("echo out; echo err >&2; exit 3");
    ProgramRequest merged = shell("echo one; echo two >&2; echo three");
    merged.streams = OutputStreams::merged;
    // The values are joined with | so that an empty variable still keeps its place in the expected
    // line.
    ProgramRequest variables = shell("echo \"$TAMSEL_ROOT|$TAMSEL_EVENT_SCRIPTS|$PROGRAM_RUNNER_INHERITED|"
                                     "$EXTRA|$SDL_AUDIODRIVER|$SDL_VIDEODRIVER\"");
    variables.root = "/root-folder";
    variables.scripts = "/scripts-folder";
    variables.environment = {{"EXTRA", "x"}};
    // ALSA_CONFIG_PATH comes only from the headless defaults; the case prints null when it ends in
    // alsa-null.conf.
    ProgramRequest notInherited =
        shell("echo \"[$TAMSEL_ROOT]\"; case $ALSA_CONFIG_PATH in *alsa-null.conf) echo null;; esac");
    ProgramRequest working = shell("pwd");
    working.workingDirectory = folder.Path().string();
    // The shell sends SIGTERM to itself; delivered, it dies before the echo, giving no output,
    // exitStatus -1 and signal SIGTERM.
    ProgramRequest terminated = shell("kill -TERM $$; echo alive");
    ProgramRequest blocked = terminated;
    // Blocked, the same SIGTERM stays pending through the script, which prints alive and exits 0.
    blocked.stopSignals = StopSignals::blocked;
    Case cases[] = {
        {"separate", separate, 3, 0, "out\n", "err\n"},
        {"merged", merged, 0, 0, "one\ntwo\nthree\n", ""},
        {"variables", variables, 0, 0, "/root-folder|/scripts-folder|kept|x|disk|offscreen\n", ""},
        {"not inherited", notInherited, 0, 0, "[]\nnull\n", ""},
        {"working directory", working, 0, 0, folder.Path().string() + "\n", ""},
        {"terminated", terminated, -1, SIGTERM, "", ""},
        {"termination blocked", blocked, 0, 0, "alive\n", ""},
    };
    for (const Case& c : cases) {
        const ProgramResult result = runProgram(c.request);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.name;
        EXPECT_EQ(result.signal, c.signal) << c.name;
        EXPECT_FALSE(result.timedOut) << c.name;
        EXPECT_EQ(result.standardOutput, c.standardOutput) << c.name;
        EXPECT_EQ(result.standardError, c.standardError) << c.name;
    }
}

// A hung program is killed at the limit; its output so far is kept.
TEST(ProgramRunner, TimeLimitKillsAHang) {
    // exec makes sleep the spawned process itself, so SIGKILL at 300 ms ends it directly; started
    // was already written to the output file.
    ProgramRequest request = shell("echo started; exec sleep 600");
    request.timeLimit = std::chrono::milliseconds(300);
    const ProgramResult result = runProgram(request);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitStatus, -1);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_EQ(result.standardOutput, "started\n");
}

TEST(ProgramRunner, MissingProgramIsNoRun) {
    ProgramRequest request;
    request.program = "/nonexistent/program";
    const ProgramResult result = runProgram(request);
    // No child ran, so exitStatus keeps -1 and standardError holds the text made from
    // posix_spawn's error number.
    EXPECT_EQ(result.exitStatus, -1);
    EXPECT_EQ(result.standardError, "spawn failed: No such file or directory");
}

} // namespace
