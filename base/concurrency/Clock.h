#pragma once

#include <cstdint>

namespace zund::concurrency {

// CLOCK_MONOTONIC in nanoseconds: the time base of timed waits, timers and busy waits.
std::uint64_t MonotonicNanoseconds();

} // namespace zund::concurrency
