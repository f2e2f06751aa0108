/*
 * Starts a program with posix_spawn, sends its standard output and error to files in a fresh
 * temporary folder, waits for it under a time limit and returns what it printed and how it ended.
 * runProgram builds NUL-terminated argv and envp over strings that outlive the spawn, taking the
 * environment from childEnvironment, which layers the test's variables, the headless defaults, the
 * two folder variables and the request's pairs. Merged streams, a working folder and blocked stop
 * signals go into the spawn's file actions and attributes; CPUs are set on a short-lived thread
 * whose affinity the child inherits.
 */
#include "base/tests/ProgramRunner.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/tests/TemporaryDirectory.h"

// Read directly, so the child starts from the test's variables as they are at the call, including
// any setenv made since the program started.
extern char** environ;

namespace zund::testing {
namespace {

// A file that cannot be opened reads as an empty string.
std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// NAME=value strings: the test's variables, the headless ones it lacks, the request's.
std::vector<std::string> childEnvironment(const ProgramRequest& request) {
    // A map, so a later value for a name replaces an earlier one and the entries come out sorted
    // by name; entries without '=' are skipped.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals != nullptr) variables[std::string(*entry, std::size_t(equals - *entry))] = equals + 1;
    }
    // emplace leaves a name that is already set, so the test's own value wins:
    // SDL_AUDIODRIVER=disk set in the test stays disk.
    for (auto& [name, value] : headlessVariables()) variables.emplace(name, value);
    // Dropped first, so these two come only from the request, and an empty request field leaves
    // them unset.
    variables.erase("TAMSEL_ROOT");
    variables.erase("TAMSEL_EVENT_SCRIPTS");
    if (!request.root.empty()) variables["TAMSEL_ROOT"] = request.root;
    if (!request.scripts.empty()) variables["TAMSEL_EVENT_SCRIPTS"] = request.scripts;
    // Applied last, so a request pair overrides everything above, TAMSEL_ROOT and
    // TAMSEL_EVENT_SCRIPTS included.
    for (const auto& [name, value] : request.environment) variables[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    return entries;
}

// The pointers point into words, which must stay alive and unchanged until the spawn; the trailing
// nullptr ends the list as argv and envp need.
std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> list;
    for (std::string& word : words) list.push_back(word.data());
    list.push_back(nullptr);
    return list;
}

// Waits for the child until the limit; kills it at the limit. The raw wait status.
int waitWithLimit(pid_t child, std::chrono::milliseconds limit, bool& timedOut) {
    // A pidfd becomes readable when the child ends, so poll returns at the end or at the limit; a
    // zero from poll means the limit passed, and the child gets SIGKILL.
    const int process = int(syscall(SYS_pidfd_open, child, 0));
    if (process >= 0) {
        pollfd readable{process, POLLIN, 0};
        int ready;
        do {
            ready = poll(&readable, 1, int(limit.count()));
        } while (ready < 0 && errno == EINTR);
        close(process);
        if (ready == 0) {
            timedOut = true;
            kill(child, SIGKILL);
        }
    }
    // waitpid then reaps the child, whether it ended by itself or was killed, so its status is
    // read and no zombie is left.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

std::vector<std::pair<std::string, std::string>> headlessVariables() {
    // Test programs start in their build folder, where TEST_SOURCE_ROOT (a relative path) leads to the
    // checkout: scripts/headless-environment gives the list of scripts/headless.env as scripts/env.sh has it.
    static const std::vector<std::pair<std::string, std::string>> variables = [] {
        // Built on the first call only; every later call returns a copy of the same list.
        std::vector<std::pair<std::string, std::string>> list;
        FILE* lines = popen(TEST_SOURCE_ROOT "/scripts/headless-environment", "r");
        if (lines == nullptr) return list;
        char line[4096];
        while (std::fgets(line, sizeof line, lines) != nullptr) {
            std::string entry(line);
            if (!entry.empty() && entry.back() == '\n') entry.pop_back();
            // Only the first '=' splits, so a value may contain '='; lines without one are
            // dropped, and a failed popen leaves the list empty.
            const std::size_t equals = entry.find('=');
            if (equals != std::string::npos) list.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
        }
        pclose(lines);
        return list;
    }();
    return variables;
}

void useHeadlessEnvironment() {
    for (const auto& [name, value] : headlessVariables()) setenv(name.c_str(), value.c_str(), 0);
}

ProgramResult runProgram(const ProgramRequest& request) {
    TemporaryDirectory directory;
    const std::string outputPath = directory / "stdout";
    const std::string errorPath = directory / "stderr";
    std::vector<std::string> words{request.program};
    words.insert(words.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv = pointers(words);
    std::vector<std::string> environment = childEnvironment(request);
    std::vector<char*> envp = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (request.streams == OutputStreams::merged) {
        // dup2 makes fd 2 a copy of fd 1, sharing one open file and one offset, so lines written
        // to either land in the order written.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (!request.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory.c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The signal mask survives exec, so the program begins with these signals blocked; a SIGTERM
    // it sends itself stays pending.
    if (request.stopSignals == StopSignals::blocked) {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGINT);
        sigaddset(&blocked, SIGQUIT);
        posix_spawnattr_setsigmask(&attributes, &blocked);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    pid_t child = -1;
    int spawned = 0;
    // posix_spawn returns an error number instead of setting errno, so a program that cannot be
    // started is reported here, not through an exit status.
    const auto spawn = [&] { spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data()); };
    if (request.cpus.empty()) {
        spawn();
    } else {
        // A child starts with the CPUs of the thread that made it: a thread of the test given those alone.
        std::thread([&] {
            cpu_set_t cpus;
            CPU_ZERO(&cpus);
            for (const int cpu : request.cpus) CPU_SET(cpu, &cpus);
            // A failure to set the CPUs is kept in spawned as well and reported as a spawn
            // failure, with no child started.
            spawned = pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus);
            if (spawned == 0) spawn();
        }).join();
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ProgramResult result;
    if (spawned != 0) {
        result.standardError = "spawn failed: " + std::string(std::strerror(spawned));
        return result;
    }
    // The time limit starts only after whileRunning returns, since the wait begins after it.
    if (request.whileRunning) request.whileRunning(child, outputPath);
    const int status = waitWithLimit(child, request.timeLimit, result.timedOut);
    // exitStatus stays -1 and signal stays 0 unless the status says otherwise; a time-out shows as
    // SIGKILL.
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    // Read before returning, since the destructor of directory removes both files.
    result.standardOutput = readWholeFile(outputPath);
    if (request.streams == OutputStreams::separate) result.standardError = readWholeFile(errorPath);
    return result;
}

} // namespace zund::testing
