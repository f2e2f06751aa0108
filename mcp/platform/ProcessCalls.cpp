/*
 * Fills the process-call table with thin wrappers over pipe2, fork, eventfd and kill, and keeps
 * one shared, replaceable copy of it.
 */
#include "mcp/platform/ProcessCalls.h"

#include <csignal>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zund::tamsel::platform {
namespace {

int createSystemPipe(int descriptors[2]) {
    return pipe2(descriptors, O_CLOEXEC);
}
pid_t forkSystemProcess() {
    return fork();
}
int createSystemEventFd() {
    // Semaphore mode makes each read take one from the counter instead of emptying it.
    return eventfd(0, EFD_SEMAPHORE | EFD_CLOEXEC);
}
int sendSystemSignal(pid_t target, int signal) {
    return kill(target, signal);
}

} // namespace

ProcessCalls systemProcessCalls() {
    return {createSystemPipe, forkSystemProcess, createSystemEventFd, sendSystemSignal};
}

ProcessCalls& processCalls() {
    // Built on first use; later calls return the same table, so entries a test replaces stay in
    // force.
    static ProcessCalls calls = systemProcessCalls();
    return calls;
}

} // namespace zund::tamsel::platform
