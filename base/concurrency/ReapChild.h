#pragma once
// A bounded wait for a child's end: for stopping a child that may ignore the signal sent to it without
// hanging the parent for good.
#include <chrono>
#include <sys/types.h>

namespace zund {

// Reaps the child once it has ended, looking every millisecond until `limit` has passed. True when it was
// reaped (or is no child of ours any more), false when it still runs at the limit.
bool reapChildWithin(pid_t child, std::chrono::milliseconds limit);

} // namespace zund
