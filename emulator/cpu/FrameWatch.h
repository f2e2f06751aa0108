#pragma once
// The frames in progress, for a watcher on another thread (the quit deadline). Every frame the
// console runs, wherever it is called from, passes System::runFrame, which counts its start and its
// end here: the count is odd while a frame runs, and a frame that never ends leaves it odd.

#include <atomic>
#include <cstdint>

namespace KMRD {

inline std::atomic<uint32_t> g_frameWatch{0};

}  // namespace KMRD
