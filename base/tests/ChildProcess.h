#pragma once
// Runs a program of the build as its own process, its standard output and error together in one text, and
// waits for it with a deadline that only catches a hang (the program is then killed).
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/TemporaryDirectory.h"

extern char** environ;

namespace zund::testing {

struct ChildRun {
    bool hung = false;     // still running at the deadline (killed then)
    int exitStatus = -1;   // -1 unless the program exited
    int signal = 0;        // the signal that ended it, 0 if none
    std::string output;    // standard output and error
};

struct ChildOptions {
    std::chrono::seconds deadline{120};
    // Started with SIGTERM, SIGINT and SIGQUIT blocked, as tamsel-mcp starts games.
    bool termBlocked = false;
    // "NAME=value" words added to the environment.
    std::vector<std::string> environment;
    // Called with the child's id and the file its output goes to once it runs, before the wait.
    std::function<void(pid_t, const std::string& outputPath)> whileRunning;
};

inline ChildRun runChild(const std::vector<std::string>& words, const ChildOptions& options = {}) {
    TemporaryDirectory directory;
    const std::string outputPath = directory / "output";
    std::vector<std::string> storage = words;
    std::vector<char*> argv;
    for (std::string& word : storage) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The added words replace variables of the same name (getenv would find the inherited one first).
    std::vector<std::string> environment = options.environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        bool replaced = false;
        for (const std::string& added : options.environment)
            replaced = replaced || text.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0;
        if (!replaced) environment.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.termBlocked) {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGINT);
        sigaddset(&blocked, SIGQUIT);
        posix_spawnattr_setsigmask(&attributes, &blocked);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ChildRun run;
    if (spawned != 0) {
        run.output = "spawn failed";
        return run;
    }
    if (options.whileRunning) options.whileRunning(child, outputPath);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + options.deadline;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            run.hung = true;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!run.hung && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (!run.hung && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    std::ifstream file(outputPath, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return run;
}

} // namespace zund::testing
