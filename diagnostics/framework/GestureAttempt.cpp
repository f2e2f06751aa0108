#include "diagnostics/framework/GestureAttempt.h"

#include <cstdio>

namespace zund::diag {
namespace {

constexpr uint64_t kAttemptRepeatMicroseconds = 400'000;
constexpr uint64_t kAttemptGapMicroseconds = 1'000'000;

} // namespace

bool countGestureAttempt(int32_t& count, int64_t& lastAttempt, int64_t now) {
    // Unsigned: a clock that went backwards gives a huge gap and starts the count again.
    const uint64_t gap = uint64_t(now) - uint64_t(lastAttempt);
    if (gap > kAttemptGapMicroseconds) {
        count = 1;
    } else if (gap > kAttemptRepeatMicroseconds) {
        ++count;
    } else {
        return false;
    }
    lastAttempt = now;
    std::fprintf(stderr, "warning: triggering early exit attempt %d\n", count);
    return true;
}

} // namespace zund::diag
