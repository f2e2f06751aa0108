#pragma once
// The operator gestures that end a test program (SELECT+START and the like), counted on the microsecond
// clock: a press more than 1 s after the last counted one starts the count at 1, one more than 0.4 s after
// it adds 1, and quicker repeats (a held gesture seen at every event) are not counted.
#include <cstdint>

namespace zund::diag {

// True when the attempt counted: `count` and `lastAttempt` updated and "warning: triggering early exit
// attempt N" on standard error.
bool countGestureAttempt(int32_t& count, int64_t& lastAttempt, int64_t now);

} // namespace zund::diag
