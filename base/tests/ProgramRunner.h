#pragma once
// Runs a built program as a test runs it: arguments and environment, the console root folder
// (TAMSEL_ROOT) and event scripts folder (TAMSEL_EVENT_SCRIPTS), its standard output and error, its exit
// status, and a time limit that only catches a hang. Children get the headless variables of
// scripts/env.sh that the test's own environment leaves unset.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace zund::testing {

enum class OutputStreams : uint8_t {
    separate,  // standard output and standard error apart
    merged,    // both in standardOutput, in the order written
};

enum class StopSignals : uint8_t {
    delivered,
    blocked,  // SIGTERM, SIGINT and SIGQUIT blocked at the start, as tamsel-mcp starts games
};

struct ProgramRequest {
    std::string program;                                           // the program file
    std::vector<std::string> arguments;                            // after the program's name
    std::vector<std::pair<std::string, std::string>> environment;  // set over the inherited variables
    std::string root;       // TAMSEL_ROOT when not empty; never inherited
    std::string scripts;    // TAMSEL_EVENT_SCRIPTS when not empty; never inherited
    std::string workingDirectory;  // the test's own when empty
    std::chrono::milliseconds timeLimit{120'000};
    OutputStreams streams = OutputStreams::separate;
    StopSignals stopSignals = StopSignals::delivered;
    std::vector<int> cpus;  // the CPUs the program is given (as taskset gives them); the test's own when empty
    // Called once the program has started, before the wait, with the file its standard output goes to
    // (a test can wait there for a line the program prints).
    std::function<void(pid_t, const std::string& outputPath)> whileRunning;
};

struct ProgramResult {
    int exitStatus = -1;  // -1 when the program did not exit by itself (a signal, the time limit)
    int signal = 0;       // the signal that ended it, 0 when it exited
    bool timedOut = false;
    std::string standardOutput;
    std::string standardError;  // empty when merged
};

ProgramResult runProgram(const ProgramRequest& request);

// The headless variables of scripts/headless.env, as scripts/env.sh sets them (SDL offscreen video and dummy
// audio, Mesa's software GLES2, ALSA's null device).
std::vector<std::pair<std::string, std::string>> headlessVariables();
// Sets those of them that the test's own environment lacks (tests that open windows in-process).
void useHeadlessEnvironment();

} // namespace zund::testing
