#include "emulator/shell/tests/ShellTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "emulator/shell/ArgumentTable.h"
#include "emulator/shell/Startup.h"

extern char** environ;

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

// Waits for the child until the deadline, then kills it; the status of its end, and a note when killed.
int waitOrKill(pid_t child, std::chrono::steady_clock::time_point giveUp, std::string& note) {
    while (!childEnded(child) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!childEnded(child)) {
        kill(child, SIGKILL);
        note = "\n[the program hung: killed after " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kHangDeadline).count()) + " s]\n";
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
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
    TemporaryDirectory directory;
    const std::string outputPath = directory / "output";
    std::vector<std::string> storage{RAVIK_KMRD_PROGRAM};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : storage) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (whileRunning) {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGINT);
        sigaddset(&blocked, SIGQUIT);
        posix_spawnattr_setsigmask(&attributes, &blocked);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return {-1, "spawn failed"};
    const auto giveUp = std::chrono::steady_clock::now() + kHangDeadline;
    if (whileRunning) whileRunning(child);
    std::string note;
    const int status = waitOrKill(child, giveUp, note);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(outputPath) + note};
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
