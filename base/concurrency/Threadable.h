#pragma once

namespace zund::concurrency {

class Thread;

// A unit of work run by a thread or a pool worker. Slot order: destructor, deleting destructor, Run.
class Threadable {
public:
    virtual ~Threadable() = default;
    virtual int Run() = 0;

    // The thread currently running this unit, null when none.
    Thread* runningOn = nullptr;
};

// The thread entry for a Threadable (the argument is the Threadable*): runs it, then clears its runningOn;
// returns Run's result.
int RunThreadable(void* threadable);

} // namespace zund::concurrency
