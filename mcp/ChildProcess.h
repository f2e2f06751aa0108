#pragma once
// Children of tamsel-mcp: start from a command line, observation of their end by a waiter thread,
// and the waits and kills the state machine applies to them.
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <sys/types.h>
#include <vector>

#include "mcp/ErrorCode.h"
#include "mcp/TransitionEvents.h"

namespace zund::tamsel::process {

// What the waiter learned about a child's end; every flag off means no end has been seen yet.
struct Status {
    bool exited = false;
    bool signaled = false;
    bool stopped = false;
    bool continued = false;
    int32_t exitCode = 0; // sign-extended from 8 bits: 255 reads as -1
    int32_t termSignal = 0;
    int32_t stopSignal = 0;
    int32_t rawStatus = 0; // the status word of waitpid

    static Status fromWaitStatus(int32_t word);
};

enum class ChildOutput : uint8_t {
    Inherited, // the child writes to tamsel-mcp's standard output and error
    Quiet,     // standard output and error go to /dev/null; standard input is left alone
};

enum class ChildSignalMask : uint8_t {
    Restored, // the child gets tamsel-mcp's signal mask from before the start
    Blocked,  // SIGINT, SIGTERM and SIGQUIT stay blocked; the program unblocks them itself (games)
};

enum class Transition : int32_t {
    Running = 0,   // the child runs and has not asked to hand over
    Requested = 1, // the child wrote its start descriptor
    Ended = 2,     // the child has ended (its status waits to be collected)
    Error = 3,     // the start descriptor could not be watched
};

// One started child. Owns its descriptors and its share of the waiter's result; destroying it closes
// the descriptors without signalling or waiting. Used from the main thread only.
class Child {
public:
    Status status;                    // the last status taken from the waiter
    pid_t pid = -1;                   // -1 when there is no child or its end has been collected
    std::future<Status> waiterResult; // empty when there is no child or the result has been taken
    TransitionEvents events;

    Child() = default;
    Child(pid_t childPid, std::future<Status> result, TransitionEvents childEvents);
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() = default;

    // Watches the start descriptor for 16 ms. A child that wrote start and then ended still reports
    // Requested.
    Transition pollTransition();

    // Waits up to duration for the end and collects it; a pending child gives a status with every flag off.
    Status waitFor(std::chrono::nanoseconds duration);
    // Waits for the end without limit and collects it.
    Status wait();
    // SIGTERM to the child's process alone, only while its end is uncollected.
    void askToStop() const;
    // SIGKILL to the child's process group (only while its end is uncollected), then wait.
    Status killGroup();
    // waitFor, then killGroup when the child has neither exited nor been signalled. Nothing without a child.
    Status waitOrKill(std::chrono::nanoseconds duration);

private:
    void collect();
};

// Starts commandLine (split into words; the first is the program's path, not searched in PATH) in
// workingDirectory (created with its parents when missing; empty means the current directory).
// events are taken over only on success (left -1 in the caller's object); on failure the caller keeps
// them. Errors: StatusPipeFailed, ForkFailed, ChildStartFailed.
Result<Child> spawn(const std::string& commandLine, const std::string& workingDirectory, ChildOutput output,
                    TransitionEvents& events, ChildSignalMask signalMask);
// The same with the words given one by one: every element reaches the program as one argument, unchanged.
Result<Child> spawn(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                    ChildOutput output, TransitionEvents& events, ChildSignalMask signalMask);

} // namespace zund::tamsel::process
