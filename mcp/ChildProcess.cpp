#include "mcp/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "mcp/CommandLine.h"
#include "mcp/FileOperations.h"
#include "mcp/StackLimit.h"
#include "mcp/platform/ProcessCalls.h"

namespace zund::tamsel::process {
namespace {

constexpr std::chrono::microseconds kTransitionPollPeriod{16'000};

// Everything the child needs, prepared before fork: after fork only async-signal-safe calls are made,
// because the waiter threads of other children may hold the allocator's locks.
struct ChildPlan {
    char* const* argv;
    const char* workingDirectory; // null: stay in the current directory
    ChildOutput output;
    ChildSignalMask signalMask;
    sigset_t previousMask;
    int statusPipeRead;
    int statusPipeWrite;
    int keep[3]; // the child's own transition descriptors, -1 when absent
};

bool isKept(const ChildPlan& plan, int descriptor) {
    return descriptor == plan.keep[0] || descriptor == plan.keep[1] || descriptor == plan.keep[2];
}

void markCloseOnExec(const ChildPlan& plan, int descriptor, int listing) {
    if (descriptor > 2 && descriptor != listing && !isKept(plan, descriptor))
        fcntl(descriptor, F_SETFD, FD_CLOEXEC);
}

struct DirectoryEntry64 {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Marks every inherited descriptor above 2 close-on-exec, except the child's own transition descriptors.
// Reads the descriptor directory with raw calls; without /proc it walks every possible descriptor.
void closeInheritedDescriptors(const ChildPlan& plan) {
    const int listing = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        rlimit limit{};
        int last =
            getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? int(limit.rlim_cur) : 65536;
        for (int descriptor = 3; descriptor < last; ++descriptor) {
            if (fcntl(descriptor, F_GETFD) >= 0) markCloseOnExec(plan, descriptor, -1);
        }
        return;
    }
    alignas(8) char buffer[4096];
    for (;;) {
        const long bytes = syscall(SYS_getdents64, listing, buffer, sizeof buffer);
        if (bytes <= 0) break;
        for (long at = 0; at < bytes;) {
            const auto* entry = reinterpret_cast<const DirectoryEntry64*>(buffer + at);
            at += entry->length;
            int descriptor = 0;
            const char* c = entry->name;
            for (; *c >= '0' && *c <= '9' && descriptor < (1 << 24); ++c)
                descriptor = descriptor * 10 + (*c - '0');
            if (c != entry->name && *c == '\0') markCloseOnExec(plan, descriptor, listing);
        }
    }
    close(listing);
}

[[noreturn]] void reportFailure(const ChildPlan& plan, int error) {
    const int32_t value = error != 0 ? error : EIO;
    if (write(plan.statusPipeWrite, &value, sizeof value) != sizeof value) _exit(errno);
    close(plan.statusPipeWrite);
    _exit(255);
}

[[noreturn]] void runChild(const ChildPlan& plan) {
    rlimit stack{};
    if (getrlimit(RLIMIT_STACK, &stack) == 0) {
        stack.rlim_cur = kChildStackLimit;
        setrlimit(RLIMIT_STACK, &stack); // a hard limit below it leaves the inherited limit
    }

    if (plan.output == ChildOutput::Quiet) {
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
            if (null > 2)
                close(null);
            else
                fcntl(null, F_SETFD, 0);
        }
    }

    if (setpgid(0, 0) != 0) reportFailure(plan, errno);
    if (plan.signalMask == ChildSignalMask::Restored &&
        sigprocmask(SIG_SETMASK, &plan.previousMask, nullptr) != 0)
        reportFailure(plan, errno);
    close(plan.statusPipeRead);

    closeInheritedDescriptors(plan);
    // tamsel-mcp keeps transition descriptors close-on-exec; only their own child inherits them.
    for (int descriptor : plan.keep) {
        if (descriptor >= 0 && fcntl(descriptor, F_SETFD, 0) != 0) reportFailure(plan, errno);
    }

    if (plan.workingDirectory != nullptr && chdir(plan.workingDirectory) != 0) reportFailure(plan, errno);
    execv(plan.argv[0], plan.argv);
    reportFailure(plan, errno);
}

// Reads the child's report: 0 when exec closed the pipe, else the child's error number.
int32_t readStartReport(int descriptor) {
    int32_t value = 0;
    size_t got = 0;
    while (got < sizeof value) {
        const ssize_t bytes = read(descriptor, reinterpret_cast<char*>(&value) + got, sizeof value - got);
        if (bytes < 0 && errno == EINTR) continue;
        if (bytes <= 0) break;
        got += size_t(bytes);
    }
    return got == 0 ? 0 : (value != 0 ? value : EIO);
}

void reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = 0;
}

void waitForChild(pid_t pid, std::promise<Status> result) {
    int word = 0;
    while (waitpid(pid, &word, 0) < 0) {
        if (errno != EINTR) {
            word = 0;
            break;
        }
        errno = 0;
    }
    result.set_value(Status::fromWaitStatus(word));
}

} // namespace

Status Status::fromWaitStatus(int32_t word) {
    Status status;
    status.exited = (word & 0x7F) == 0;
    status.signaled = (int8_t((word & 0x7F) + 1) >> 1) > 0;
    status.stopped = (word & 0xFF) == 0x7F;
    status.continued = word == 0xFFFF;
    status.exitCode = status.exited ? int8_t((word >> 8) & 0xFF) : 0;
    status.termSignal = status.signaled ? word & 0x7F : 0;
    status.stopSignal = status.stopped ? (word >> 8) & 0xFF : 0;
    status.rawStatus = word;
    return status;
}

Child::Child(pid_t childPid, std::future<Status> result, TransitionEvents childEvents)
    : pid(childPid), waiterResult(std::move(result)), events(std::move(childEvents)) {}

Child::Child(Child&& other) noexcept
    : status(other.status), pid(other.pid), waiterResult(std::move(other.waiterResult)),
      events(std::move(other.events)) {
    other.pid = -1;
}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        status = other.status;
        pid = other.pid;
        waiterResult = std::move(other.waiterResult);
        events = std::move(other.events);
        other.pid = -1;
    }
    return *this;
}

void Child::collect() {
    status = waiterResult.get();
    pid = -1;
    events.close();
}

Transition Child::pollTransition() {
    // A collected child has no descriptors left; nothing more happens to it.
    if (!waiterResult.valid()) return Transition::Running;
    switch (waitEventFd(events.start, kTransitionPollPeriod)) {
    case EventWait::Counted:
        return Transition::Requested;
    case EventWait::Failed:
        return Transition::Error;
    case EventWait::TimedOut:
        break;
    }
    if (!waiterResult.valid() || waiterResult.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return Transition::Running;
    // Ended: a start written just before the end still counts as a request.
    return waitEventFd(events.start, std::chrono::microseconds(0)) == EventWait::Counted
               ? Transition::Requested
               : Transition::Ended;
}

Status Child::waitFor(std::chrono::nanoseconds duration) {
    if (waiterResult.valid() && waiterResult.wait_for(duration) == std::future_status::ready) collect();
    return status;
}

Status Child::wait() {
    if (waiterResult.valid()) collect();
    return status;
}

void Child::askToStop() const {
    // A pid of 1 or below would name init, our own group or every process.
    if (waiterResult.valid() && pid > 1) platform::processCalls().sendSignal(pid, SIGTERM);
}

Status Child::killGroup() {
    // The same guard: -pid of a pid of 1 or below would name every process, init or our own group.
    if (waiterResult.valid() && pid > 1) platform::processCalls().sendSignal(-pid, SIGKILL);
    return wait();
}

Status Child::waitOrKill(std::chrono::nanoseconds duration) {
    if (pid == -1) return status;
    const Status ended = waitFor(duration);
    if (ended.exited || ended.signaled) return ended;
    return killGroup();
}

namespace {

Result<Child> spawnWords(char* const* argv, const std::string& workingDirectory, ChildOutput output,
                         TransitionEvents& events, ChildSignalMask signalMask) {
    if (!workingDirectory.empty() && makeDirectories(workingDirectory) != Success) return ChildStartFailed;

    auto& calls = platform::processCalls();
    int statusPipe[2];
    if (calls.createPipe(statusPipe) != 0) {
        errno = 0;
        return StatusPipeFailed;
    }

    ChildPlan plan{};
    plan.argv = argv;
    plan.workingDirectory = workingDirectory.empty() ? nullptr : workingDirectory.c_str();
    plan.output = output;
    plan.signalMask = signalMask;
    plan.statusPipeRead = statusPipe[0];
    plan.statusPipeWrite = statusPipe[1];
    plan.keep[0] = events.wait;
    plan.keep[1] = events.start;
    plan.keep[2] = events.finish;

    // Signals that arrive during the fork are delivered afterwards, never to a half-prepared child.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGQUIT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &plan.previousMask);

    errno = 0;
    const pid_t pid = calls.forkProcess();
    if (pid < 0) {
        pthread_sigmask(SIG_SETMASK, &plan.previousMask, nullptr);
        close(statusPipe[0]);
        close(statusPipe[1]);
        errno = 0;
        return ForkFailed;
    }
    if (pid == 0) runChild(plan);

    // The child makes the same call; EACCES means it has already called exec, and any other failure
    // shows in its own report.
    setpgid(pid, pid);
    pthread_sigmask(SIG_SETMASK, &plan.previousMask, nullptr);
    close(statusPipe[1]);
    const int32_t report = readStartReport(statusPipe[0]);
    close(statusPipe[0]);
    if (report != 0) {
        reap(pid);
        return ChildStartFailed;
    }

    std::promise<Status> promise;
    std::future<Status> result = promise.get_future();
    try {
        std::thread(waitForChild, pid, std::move(promise)).detach();
    } catch (const std::system_error&) {
        // Nothing could ever collect the child: stop it rather than leave it unsupervised.
        calls.sendSignal(-pid, SIGKILL);
        reap(pid);
        return ChildStartFailed;
    }
    errno = 0;
    return Child(pid, std::move(result), std::move(events));
}

} // namespace

Result<Child> spawn(const std::string& commandLine, const std::string& workingDirectory, ChildOutput output,
                    TransitionEvents& events, ChildSignalMask signalMask) {
    const CommandWords words(commandLine);
    if (words.count() == 0) return ChildStartFailed;
    return spawnWords(words.argv(), workingDirectory, output, events, signalMask);
}

Result<Child> spawn(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                    ChildOutput output, TransitionEvents& events, ChildSignalMask signalMask) {
    if (arguments.empty() || arguments.front().empty()) return ChildStartFailed;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return spawnWords(argv.data(), workingDirectory, output, events, signalMask);
}

} // namespace zund::tamsel::process
