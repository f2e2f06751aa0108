// assertionFailed: the report of an internal failure, bounded to 4,096 bytes, then abort.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <string>

#include "base/ConsoleColour.h"
#include "base/Log.h"
#include "emulator/shell/ShellUtilities.h"

namespace {

constexpr size_t kReportBytes = 4096;
constexpr int kMaxFrames = 64;

// Appends formatted text while room is left; the text stays terminated and never overflows.
void appendBounded(char* text, size_t& length, const char* format, ...) __attribute__((format(printf, 3, 4)));
void appendBounded(char* text, size_t& length, const char* format, ...) {
    // Only the terminator fits, so nothing more is written.
    if (length + 1 >= kReportBytes) return;
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(text + length, kReportBytes - length, format, arguments);
    va_end(arguments);
    // vsnprintf returns the full length it wanted, so the length is capped: with 4,090 bytes used
    // and 20 requested, 5 are kept and length becomes 4,095, after which every later call returns
    // early.
    if (written > 0) length += std::min(size_t(written), kReportBytes - length - 1);
}

// "module(name+offset) [address]" becomes the demangled name and its offset; other forms stay.
void appendFrame(char* text, size_t& length, const char* symbol) {
    if (symbol == nullptr) {
        appendBounded(text, length, "<Unresolved>\n");
        return;
    }
    const char* open = std::strchr(symbol, '(');
    const char* plus = open ? std::strchr(open, '+') : nullptr;
    const char* close = plus ? std::strchr(plus, ')') : nullptr;
    // Needs an open paren, a '+' and a close paren, with a non-empty name; "(+0x10)" is printed
    // unchanged.
    if (open == nullptr || plus == nullptr || close == nullptr || plus == open + 1) {
        appendBounded(text, length, "%s\n", symbol);
        return;
    }
    const std::string mangled(open + 1, plus);
    const std::string offset(plus + 1, close);
    int status = 0;
    // With a null buffer, a demangled name is returned in memory the caller frees; any non-zero
    // status prints the mangled name.
    char* demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    appendBounded(text, length, "%s+%s\n", status == 0 && demangled ? demangled : mangled.c_str(), offset.c_str());
    std::free(demangled);
}

void logErrorText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logErrorText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    zund::LogWriteV(stderr, zund::kConsoleColourErrorRed, format, arguments);
    va_end(arguments);
}

} // namespace

void assertionFailed() {
    // Static storage keeps the 4,096-byte report off the stack of the failing thread.
    static char text[kReportBytes];
    size_t length = 0;
    text[0] = 0;
    appendBounded(text, length, "Assertion failed: %s\n", "");
    appendBounded(text, length, "%s(%d)\n", "", 0);
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // When symbols cannot be produced, each frame is printed as <Unresolved>.
    char** symbols = backtrace_symbols(frames, count);
    for (int i = 0; i < count; ++i) appendFrame(text, length, symbols ? symbols[i] : nullptr);
    std::free(symbols);
    logErrorText("%s", text);
    // The report is flushed before abort, so it reaches stderr before the process ends.
    std::fflush(stderr);
    std::abort();
}
