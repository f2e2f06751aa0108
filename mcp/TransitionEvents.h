#pragma once
// The three eventfds through which a child and tamsel-mcp hand the screen from one program to the next.
#include <chrono>
#include <cstdint>

#include "mcp/ErrorCode.h"

namespace zund::tamsel::process {

enum class WaitDescriptor : uint8_t { Omitted, Created };

// Semaphore eventfds counting from 0, -1 meaning none. Owned: the destructor closes them and a move
// leaves -1 behind. They are close-on-exec in tamsel-mcp; spawn hands them to their own child only.
class TransitionEvents {
public:
    int32_t wait = -1;   // written by tamsel-mcp (1) when the child may show itself
    int32_t start = -1;  // written by the child when it asks to hand over
    int32_t finish = -1; // written by the child when its part of the hand-over is done

    TransitionEvents() = default;
    ~TransitionEvents() { close(); }
    TransitionEvents(TransitionEvents&& other) noexcept;
    TransitionEvents& operator=(TransitionEvents&& other) noexcept;
    TransitionEvents(const TransitionEvents&) = delete;
    TransitionEvents& operator=(const TransitionEvents&) = delete;

    // Creates wait (when asked), start and finish in this order; EventFdFailed when any eventfd call
    // fails, with those already made closed again.
    static Result<TransitionEvents> create(WaitDescriptor waitDescriptor);

    // Closes the descriptors that are not -1 and sets them to -1.
    void close();
};

enum class EventWait : int32_t {
    Counted = 0,  // one count was read from the descriptor
    TimedOut = 1, // nothing arrived within the time-out
    Failed = 2,   // the descriptor could not be watched or read
};

// Waits up to timeout for a count on an eventfd and takes one count. A time-out of 0 only looks.
// A negative descriptor fails at once.
EventWait waitEventFd(int32_t descriptor, std::chrono::microseconds timeout);

} // namespace zund::tamsel::process
