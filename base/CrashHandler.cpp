/*
 * Crash reporting for SIGSEGV. InstallCrashHandler first warms up the backtrace machinery and then
 * registers HandleCrashSignal. The handler writes a signal line and the stack to standard error
 * with raw writes only, then exits the process.
 */
#include "base/CrashHandler.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

namespace zund {

namespace {

constexpr int kMaxFrames = 32;

void WriteAll(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(STDERR_FILENO, text, length);
        // A failed or zero-byte write stops the loop; a signal handler has no other recourse.
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

} // namespace

void HandleCrashSignal(int signal) {
    void* frames[kMaxFrames];
    const int frameCount = backtrace(frames, kMaxFrames);

    // "Unhandled exception %d:\n", formatted by hand: printf is not async-signal-safe.
    char line[48] = "Unhandled exception ";
    std::size_t length = std::strlen(line);
    char digits[12];
    std::size_t digitCount = 0;
    // The magnitude is taken unsigned so that % 10 and / 10 can produce the digits. They come out
    // least significant first and are copied back in reverse. Example: 11 gives the line
    // "Unhandled exception 11:".
    unsigned value = signal < 0 ? static_cast<unsigned>(-signal) : static_cast<unsigned>(signal);
    do {
        digits[digitCount++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (signal < 0) {
        line[length++] = '-';
    }
    while (digitCount > 0) {
        line[length++] = digits[--digitCount];
    }
    line[length++] = ':';
    line[length++] = '\n';
    WriteAll(line, length);

    backtrace_symbols_fd(frames, frameCount, STDERR_FILENO);
    // _exit skips atexit handlers and static destructors, neither of which may run inside a signal
    // handler.
    _exit(1);
}

void (*InstallCrashHandler())(int) {
    // The first backtrace loads the unwinder; inside a signal handler that load could deadlock.
    void* frames[1];
    backtrace(frames, 1);
    return std::signal(SIGSEGV, HandleCrashSignal);
}

} // namespace zund
