/*
 * Reads CLOCK_MONOTONIC and folds seconds and nanoseconds into one count; for example, 3 s and 250
 * ns give 3,000,000,250.
 */
#include "base/concurrency/Clock.h"

#include <ctime>

namespace zund::concurrency {

std::uint64_t MonotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace zund::concurrency
