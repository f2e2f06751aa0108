#pragma once

#include "base/SpinLock.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace zund {

inline constexpr std::uint32_t kLogStackBufferSize = 1024;
inline constexpr std::uint32_t kLogSharedBufferSize = 65536;

// Writes a formatted message to standard output, never coloured. Returns the length or a failure code
// (negative as i32). Messages carry no implicit line feed.
std::int32_t Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a formatted message to the stream, wrapped in the colour's sequence (1-15) when the colour switch
// is on and the stream is a terminal. Messages under 1,024 bytes are formatted on the caller's stack
// without a lock or an allocation; longer ones use one shared 64 KiB buffer under the log lock; a message
// of 65,536 bytes or more is dropped with 0x80000007.
std::int32_t LogWriteV(std::FILE* stream, std::uint32_t colour, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

// The log lock guards the shared buffer only while the library is started: the start frees the lock word
// and publishes it, the stop withdraws it. Without it long messages are formatted unlocked.
void EnableLogLock();
void DisableLogLock();
SpinLock* LogLockPointer();

} // namespace zund
