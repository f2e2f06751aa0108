/*
 * Formats log messages and writes them to a stream, coloured only on a terminal, with a lock that
 * guards just the one shared buffer used for long messages. EnableLogLock builds the lock in
 * static storage and then publishes its pointer, and LogWriteV reads that pointer once for each
 * long message.
 */
#include "base/Log.h"

#include "base/ConsoleColour.h"
#include "base/Format.h"
#include "base/Result.h"

#include <atomic>
#include <new>
#include <unistd.h>

namespace zund {

namespace {

SpinLock* g_logLock = nullptr;
alignas(SpinLock) unsigned char g_logLockStorage[sizeof(SpinLock)];
char g_sharedBuffer[kLogSharedBufferSize];

void WriteText(std::FILE* stream, std::uint32_t colour, const char* text) {
    // Colour 0 and values past the sequence table print plain, as does any stream that is not a
    // terminal, so redirected logs get no escape codes.
    if (colour != 0 && colour < kConsoleColourCount && ConsoleColoursEnabled() && isatty(fileno(stream))) {
        std::fprintf(stream, "%s%s\33[0m", kConsoleColourSequences[colour], text);
    } else {
        std::fputs(text, stream);
    }
}

} // namespace

void EnableLogLock() {
    // The lock is built in static storage, so enabling it never allocates; the fence orders the
    // construction before the pointer store, so a thread that sees the pointer sees a free lock
    // word.
    SpinLock* lock = new (g_logLockStorage) SpinLock();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    g_logLock = lock;
}

void DisableLogLock() {
    g_logLock = nullptr;
}

SpinLock* LogLockPointer() {
    return g_logLock;
}

std::int32_t Log(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::int32_t result = LogWriteV(stdout, 0, format, arguments);
    va_end(arguments);
    return result;
}

std::int32_t LogWriteV(std::FILE* stream, std::uint32_t colour, const char* format, va_list arguments) {
    char stackBuffer[kLogStackBufferSize];
    // The argument list may be walked twice (stack, then shared buffer); on x86_64 a va_list is consumed
    // by use, so the first attempt works on a copy.
    va_list firstPass;
    va_copy(firstPass, arguments);
    std::int32_t length = FormatStringV(stackBuffer, kLogStackBufferSize, format, firstPass);
    va_end(firstPass);
    if (length >= 0) {
        WriteText(stream, colour, stackBuffer);
        return length;
    }
    // A bad format fails the same way in a larger buffer, so only other failures retry in the
    // shared one.
    if (static_cast<Result>(length) == kResultInvalidArgument) {
        return length;
    }

    // The pointer is read once, so Lock and Unlock act on the same lock even if DisableLogLock
    // runs in between.
    SpinLock* lock = g_logLock;
    if (lock != nullptr) {
        lock->Lock();
    }
    length = FormatStringV(g_sharedBuffer, kLogSharedBufferSize, format, arguments);
    if (length >= 0) {
        WriteText(stream, colour, g_sharedBuffer);
    }
    if (lock != nullptr) {
        lock->Unlock();
    }
    return length;
}

} // namespace zund
