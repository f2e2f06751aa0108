#include "emulator/shell/tests/ShellTestSupport.h"

#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/tests/ProgramRunner.h"
#include "emulator/shell/ArgumentTable.h"
#include "emulator/shell/Startup.h"

namespace shell_test {

namespace {

// A program under test that has not ended by then has hung: only a hang takes this long, even in a
// checked build on a busy machine.
constexpr auto kHangDeadline = std::chrono::minutes(5);

// True once the child has ended; it stays unreaped for the final wait.
bool childEnded(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

// Waits until ready() holds (looked at every 10 ms); false when the child ended first or the wait
// reached the hang deadline.
bool waitWhileRunning(pid_t child, const std::function<bool()>& ready) {
    const auto giveUp = std::chrono::steady_clock::now() + kHangDeadline;
    for (;;) {
        if (ready()) return true;
        if (childEnded(child) || std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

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
    request.timeLimit = kHangDeadline;
    if (whileRunning) {
        request.stopSignals = zund::testing::StopSignals::blocked;
        request.whileRunning = [&](pid_t child, const std::string&) { whileRunning(child); };
    }
    const zund::testing::ProgramResult result = zund::testing::runProgram(request);
    const std::string output = result.standardOutput + result.standardError;
    const std::string note = "\n[the program hung: killed after " +
                             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kHangDeadline).count()) +
                             " s]\n";
    return {result.exitStatus, result.timedOut ? output + note : output};
}

ProgramRun runUntilTerminated(const std::string& image, const std::vector<std::string>& extra) {
    // The program reads the wait descriptor on its first present: once it holds 0, the first frame has
    // run and been shown.
    const int wait = eventfd(1, EFD_CLOEXEC);
    EXPECT_GE(wait, 0);
    const int inherited = dup(wait);  // without close-on-exec
    std::vector<std::string> words = {"-rom", image, "-no-audio", "-no-cpurender", "--wait-transition-fd",
                                      std::to_string(inherited)};
    words.insert(words.end(), extra.begin(), extra.end());
    const ProgramRun run = runProgram(words, [&](pid_t child) {
        waitWhileRunning(child, [wait] {
            pollfd descriptor{wait, POLLIN, 0};
            return poll(&descriptor, 1, 0) == 0;
        });
        kill(child, SIGTERM);
    });
    close(inherited);
    close(wait);
    return run;
}

} // namespace shell_test
