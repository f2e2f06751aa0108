#pragma once
// How a running game is stopped, shared by the supervisor and the emulator. The supervisor sends
// SIGTERM and waits kChildStopWait for the exit before it kills the process group. The emulator ends
// a frame that outlasts kQuitDeadline after a quit request by itself, with its battery save written,
// and exits with kQuitDeadlineExitStatus: a stop the supervisor counts as done as asked.

#include <chrono>

namespace zund {

inline constexpr std::chrono::seconds kChildStopWait{2};
inline constexpr std::chrono::milliseconds kQuitDeadline{1000};
inline constexpr int kQuitDeadlineExitStatus = 250;

// The deadline leaves half the supervisor's wait for the battery-save write and the exit.
static_assert(2 * kQuitDeadline <= kChildStopWait,
              "the quit deadline must end the game before the supervisor kills it");

} // namespace zund
