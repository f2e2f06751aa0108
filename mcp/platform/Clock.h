#pragma once
// The time base of tamsel-mcp's supervision: the system clock, and the long waits of the state machine
// (hand-over, exit grace, boot combination window) shortened by a time scale in tests.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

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

// The time scale of tamsel-mcp's own clock. Console builds (TAMSEL_CONSOLE_DEVICES or
// TAMSEL_MCP_CONSOLE_DEVICES) always run in real time. Elsewhere the TAMSEL_TIME_SCALE environment
// variable may name a factor of at least 1 that lengthens every wait of the state machine: the
// whole-console tests set it, since a checked build on a busy machine can outlast the console's waits
// (the menu's stop most of all). Unset or empty gives 1; any other value gives 1 with a message on
// standard error.
double deviceTimeScale();

// A TAMSEL_TIME_SCALE value: a plain decimal number (digits, at most one point) from 1 to 1000;
// nothing for anything else.
std::optional<double> parseTimeScale(std::string_view text);

} // namespace zund::tamsel::platform
