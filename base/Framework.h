#pragma once

#include <cstdint>
#include <pthread.h>

namespace zund {

namespace concurrency {
class TimerQueue;
}

// Start flags of the library.
using FrameworkInitFlags = std::uint32_t;
inline constexpr FrameworkInitFlags kFrameworkTimeBase = 1;      // nanosecond time base marked valid
inline constexpr FrameworkInitFlags kFrameworkThreadStorage = 2; // storage key and per-thread blocks
inline constexpr FrameworkInitFlags kFrameworkStartGuard = 4;    // refuse to start while the guard is set
inline constexpr FrameworkInitFlags kFrameworkCrashHandler = 8;  // HandleCrashSignal for SIGSEGV
inline constexpr FrameworkInitFlags kFrameworkFiberSupport = 16; // fiber key; needs thread storage

// Brings the library's process-wide state up, in this order: log lock, terminal colours, default
// allocator, crash handler (8), thread storage (2), time base (1), start guard (4), fiber key (16) and the
// timer queue. False when the library is already started, or when the guard is set (what the start had
// done is then undone). Failures of thread storage, and fiber support without it, end the process.
// Call it on the main thread near the top of main, before any other library thread exists.
bool FrameworkStart(FrameworkInitFlags flags);
// Undoes a successful start: ends the timer queue, deletes the keys, clears the guard, withdraws the log
// lock. The default allocator and the colour switch keep their values. Without a start it does nothing.
// Call it after every library thread but the timer queue's has ended.
void FrameworkStop();

bool FrameworkStarted();
FrameworkInitFlags FrameworkFlags();
// The running timer queue, null while the library is stopped.
concurrency::TimerQueue* FrameworkTimerQueue();
// The fiber key, null unless started with flag 16.
pthread_key_t* FiberKey();

// The start guard; a program that starts without flag 4 may set and clear it around its own start-up.
bool StartGuardSet();
void SetStartGuard(bool set);

// The time base: 1,000,000,000 ticks per second while valid.
bool TimeBaseValid();
std::uint64_t TimeBaseTicksPerSecond();

} // namespace zund
