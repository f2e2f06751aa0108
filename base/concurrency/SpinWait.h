#pragma once

#include <cstdint>

namespace zund {

// Busy-waits on the monotonic clock until more than the given time has passed. It never sleeps or yields,
// so it burns the CPU it runs on: for waits shorter than a frame, where a sleep would overshoot.
void SpinWaitNanoseconds(std::uint64_t nanoseconds);

} // namespace zund
