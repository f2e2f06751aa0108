#pragma once

#include <cstdint>

namespace zund::testing {

// A counting malloc interposer, linked into a program as an object (not a library member) so that it
// replaces the C library's allocation entry points for the whole process. Counting is off until Start.
// Sanitizer builds bring their own allocator, so there the counter is absent and Available() is false.
bool MallocCounterAvailable();
void StartCountingMallocs();
// Stops counting and returns the calls seen since Start.
std::uint64_t StopCountingMallocs();

} // namespace zund::testing
