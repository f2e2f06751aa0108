/*
 * Spins on the monotonic clock until the target time is passed; a wait of 0 still spins until the
 * clock moves on.
 */
#include "base/concurrency/SpinWait.h"

#include "base/concurrency/Clock.h"

namespace zund {

void SpinWaitNanoseconds(std::uint64_t nanoseconds) {
    const std::uint64_t target = concurrency::MonotonicNanoseconds() + nanoseconds;
    while (concurrency::MonotonicNanoseconds() <= target) {
    }
}

} // namespace zund
