/*
 * Polls waitpid without blocking until the child is reaped or the time limit passes.
 */
#include "base/concurrency/ReapChild.h"

#include <cerrno>
#include <sys/wait.h>
#include <thread>

namespace zund {

bool reapChildWithin(pid_t child, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t reaped = waitpid(child, nullptr, WNOHANG);
        // An error other than an interrupted call means there is no such child left to wait for,
        // which counts as reaped; an interrupted call just tries again.
        if (reaped == child || (reaped < 0 && errno != EINTR)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace zund
