#pragma once
// The time base of tamsel-mcp's supervision: the system clock, and the long waits of the state machine
// (hand-over, exit grace, boot combination window) shortened by a time scale in tests.
#include <chrono>
#include <cstdint>

namespace zund::tamsel::platform {

class Clock {
public:
    // A scale of 1 gives the real waits; tests pass a small fraction so that scenarios run in moments,
    // with a floor that still leaves a loaded machine time to start and stop programs, or a scale above 1
    // where a real program needs more than the console's waits (a checked build on a busy machine).
    explicit Clock(double timeScale = 1.0,
                   std::chrono::nanoseconds shortestScaledWait = std::chrono::milliseconds(1));

    // The system clock in nanoseconds since its epoch, the time base of the idle deadlines.
    int64_t nowNanoseconds() const;
    // A long wait of the state machine as this clock runs it: scaled, but never shortened below the floor.
    std::chrono::nanoseconds scaled(std::chrono::nanoseconds wait) const;
    void sleepFor(std::chrono::nanoseconds duration) const;

    double timeScale() const { return timeScale_; }

private:
    double timeScale_;
    std::chrono::nanoseconds shortestScaledWait_;
};

} // namespace zund::tamsel::platform
