#pragma once

#include <cstdint>

namespace dwen {

// The frame loop's view of time: its clock, its sleep, its busy wait and its yield, so tests can run the
// loop on a clock they move themselves.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    // CLOCK_MONOTONIC in nanoseconds.
    virtual std::uint64_t now() = 0;
    // Sleeps the whole request, reissued when a signal interrupts it.
    virtual void sleep(std::uint64_t nanoseconds) = 0;
    virtual void spin(std::uint64_t nanoseconds) = 0;
    virtual void yield() = 0;
};

// The real clock: MonotonicNanoseconds, nanosleep, SpinWaitNanoseconds, sched_yield.
FrameClock& monotonicFrameClock();

} // namespace dwen
