/*
 * Starts programs with posix_spawn or posix_spawnp, taking the arguments as given, with no shell
 * between. Optional file actions append standard output, and optionally standard error, to a file.
 * Attributes clear the signal mask and can put the child in a group of its own. waitChild turns
 * the wait status into a shell-style number, runChild combines start and wait, and
 * killProcessGroup kills a whole group and then reaps its leader.
 */
#include "factory/common/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "base/concurrency/ReapChild.h"

extern char** environ;

namespace zund::factory {

pid_t startChild(const ChildRequest& request) {
    // argv points into the request's strings, so the request must outlive the spawn call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const std::string& argument : request.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!request.appendOutputTo.empty()) {
        // The file is created with mode 0644 if it is missing; opening it for append keeps earlier
        // output.
        posix_spawn_file_actions_addopen(&actions, 1, request.appendOutputTo.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        // File actions run in order: descriptor 1 is already the file when it is duplicated onto
        // 2.
        if (request.errorOutput == ErrorOutput::withOutput) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with no signal blocked, whatever this thread blocks.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
    if (request.group == ProcessGroup::own) {
        // Group 0 makes the child's own pid its group id, so killProcessGroup(child) also reaches
        // everything it starts.
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);
    pid_t child = -1;
    // searchPath looks the program up on PATH; otherwise argv[0] is taken as the file's path.
    const int error = request.lookup == ProgramLookup::searchPath
                          ? posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ)
                          : posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        // posix_spawn returns its error rather than setting errno; it is copied so callers can
        // read errno as with other calls.
        errno = error;
        return -1;
    }
    return child;
}

int waitChild(pid_t child) {
    int status = 0;
    // Retries when a signal interrupts the wait; any other failure, such as a child already
    // reaped, reports 127.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // For example, a child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
}

int runChild(const ChildRequest& request) {
    const pid_t child = startChild(request);
    return child < 0 ? 127 : waitChild(child);
}

bool killProcessGroup(pid_t group, std::chrono::milliseconds limit) {
    // A negative pid sends the signal to every process in the group.
    kill(-group, SIGKILL);
    // SIGKILL cannot be caught, but a process in an uninterruptible wait dies only when it leaves it.
    return reapChildWithin(group, limit);
}

} // namespace zund::factory
