#include "emulator/shell/tests/ShellTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "emulator/shell/ArgumentTable.h"
#include "emulator/shell/Startup.h"

extern char** environ;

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
    if (whileRunning) whileRunning(child);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(outputPath)};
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
