#pragma once
// The kernel calls through which tamsel-mcp creates child processes and their descriptors and signals
// them. Tests replace entries to make the calls fail on purpose or to record the signals sent.
#include <sys/types.h>

namespace zund::tamsel::platform {

struct ProcessCalls {
    int (*createPipe)(int descriptors[2]); // a close-on-exec pipe; 0 or -1 with errno
    pid_t (*forkProcess)();                // fork
    int (*createEventFd)();                // a close-on-exec semaphore eventfd counting from 0; -1 with errno
    int (*sendSignal)(pid_t target, int signal); // kill: 0 or -1 with errno
};

// The calls in use. Replacing entries is for tests only and happens while no child is being started.
ProcessCalls& processCalls();

// The calls of the running kernel.
ProcessCalls systemProcessCalls();

} // namespace zund::tamsel::platform
