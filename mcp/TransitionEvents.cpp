/*
 * Owns the three hand-over eventfds of one child and waits on one of them with poll. create makes
 * them through the platform process calls. Moves pass the descriptors over and leave -1 behind, so
 * only one object ever closes them.
 */
#include "mcp/TransitionEvents.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "mcp/platform/ProcessCalls.h"

namespace zund::tamsel::process {

TransitionEvents::TransitionEvents(TransitionEvents&& other) noexcept
    : wait(other.wait), start(other.start), finish(other.finish) {
    // The -1 values stop the moved-from destructor from closing descriptors that this object now
    // owns.
    other.wait = other.start = other.finish = -1;
}

TransitionEvents& TransitionEvents::operator=(TransitionEvents&& other) noexcept {
    // Without the self-check, close() would drop this object's own descriptors before they are
    // copied.
    if (this != &other) {
        close();
        wait = other.wait;
        start = other.start;
        finish = other.finish;
        other.wait = other.start = other.finish = -1;
    }
    return *this;
}

void TransitionEvents::close() {
    for (int32_t* descriptor : {&wait, &start, &finish}) {
        if (*descriptor != -1) ::close(*descriptor);
        *descriptor = -1;
    }
}

Result<TransitionEvents> TransitionEvents::create(WaitDescriptor waitDescriptor) {
    // When a later call fails, this local's destructor closes the descriptors already made.
    TransitionEvents events;
    auto& calls = platform::processCalls();
    // With Omitted, wait stays -1.
    if (waitDescriptor == WaitDescriptor::Created && (events.wait = calls.createEventFd()) < 0) {
        events.wait = -1;
        return EventFdFailed;
    }
    if ((events.start = calls.createEventFd()) < 0) {
        events.start = -1;
        return EventFdFailed;
    }
    if ((events.finish = calls.createEventFd()) < 0) {
        events.finish = -1;
        return EventFdFailed;
    }
    return events;
}

EventWait waitEventFd(int32_t descriptor, std::chrono::microseconds timeout) {
    // No descriptor can ever be counted: waiting out the time-out (20 s in a hand-over) would only delay.
    if (descriptor < 0) return EventWait::Failed;
    // poll rather than select: descriptors beyond FD_SETSIZE stay safe.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    pollfd watched{descriptor, POLLIN, 0};
    for (;;) {
        // The remaining time is rounded up, so 500 µs polls for 1 ms rather than 0. It is
        // recomputed after EINTR, so interruptions do not lengthen the total wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        // Clamped into int range; a deadline that has already passed gives 0.
        const int milliseconds = int(std::clamp<int64_t>(left.count(), 0, 1'000'000'000));
        const int ready = poll(&watched, 1, milliseconds);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return EventWait::Failed;
        }
        if (ready == 0) return EventWait::TimedOut;
        if (watched.revents & (POLLNVAL | POLLERR)) return EventWait::Failed;
        eventfd_t count = 0;
        // Reading a semaphore eventfd takes exactly one count.
        return eventfd_read(descriptor, &count) == 0 ? EventWait::Counted : EventWait::Failed;
    }
}

} // namespace zund::tamsel::process
