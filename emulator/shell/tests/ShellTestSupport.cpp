#include "emulator/shell/tests/ShellTestSupport.h"

#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "base/tests/ProgramRunner.h"
#include "emulator/shell/ArgumentTable.h"
#include "emulator/shell/Startup.h"

namespace shell_test {

Parsed parseStartup(const std::vector<std::string>& words) {
    resetStartupDefaults();
    std::vector<std::string> storage{"ravik-kmrd"};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : storage) argv.push_back(word.data());
    argv.push_back(nullptr);
    beginArguments(int(storage.size()), argv.data());
    testing::internal::CaptureStdout();
    versionRequested();
    const int32_t status = readOptionsAndRom();
    return {status, testing::internal::GetCapturedStdout()};
}

ProgramRun runProgram(const std::vector<std::string>& words, const std::function<void(pid_t)>& whileRunning) {
    zund::testing::ProgramRequest request;
    request.program = RAVIK_KMRD_PROGRAM;
    request.arguments = words;
    request.streams = zund::testing::OutputStreams::merged;
    // Long enough for the checked build's longest runs: it only catches a hang.
    request.timeLimit = std::chrono::minutes(10);
    if (whileRunning) {
        request.stopSignals = zund::testing::StopSignals::blocked;
        request.whileRunning = [&](pid_t child, const std::string&) { whileRunning(child); };
    }
    const zund::testing::ProgramResult result = zund::testing::runProgram(request);
    const std::string output = result.standardOutput + result.standardError;
    return {result.exitStatus, result.timedOut ? output + "\n[killed: still running at the time limit]" : output};
}

ProgramRun runUntilTerminated(const std::string& image, const std::vector<std::string>& extra, int settleMs) {
    // The program reads the wait descriptor before its first present: once it holds 0, frames run.
    const int wait = eventfd(1, EFD_CLOEXEC);
    EXPECT_GE(wait, 0);
    const int inherited = dup(wait);  // without close-on-exec
    std::vector<std::string> words = {"-rom", image, "-no-audio", "-no-cpurender", "--wait-transition-fd",
                                      std::to_string(inherited)};
    words.insert(words.end(), extra.begin(), extra.end());
    const ProgramRun run = runProgram(words, [&](pid_t child) {
        pollfd descriptor{wait, POLLIN, 0};
        for (int tries = 0; tries < 600 && poll(&descriptor, 1, 0) == 1; ++tries) usleep(50000);
        usleep(useconds_t(settleMs) * 1000);
        kill(child, SIGTERM);
    });
    close(inherited);
    close(wait);
    return run;
}

} // namespace shell_test
