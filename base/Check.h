#pragma once

#include "base/Log.h"
#include "base/Result.h"

// Evaluates an expression yielding a zund::Result; on failure logs where it failed (no line feed, so a
// caller's own message can follow on the same line) and returns the code unchanged from the enclosing
// function. Informational successes (0x10005, 0x10006) continue.
#define ZUND_CHECK(expression)                                                                               \
    do {                                                                                                     \
        const ::zund::Result zundCheckResult_ = (expression);                                                \
        if (::zund::IsFailure(zundCheckResult_)) {                                                           \
            ::zund::Log("Result %08x at %s(%d): %s failed! ", zundCheckResult_, __FILE__, __LINE__,          \
                        #expression);                                                                        \
            return zundCheckResult_;                                                                         \
        }                                                                                                    \
    } while (0)

namespace zund {

// Logs a failed check in ZUND_CHECK's words for a caller that names the source, line and failed call
// itself (a message fixed by an interface rather than by where the code stands).
inline void LogCheckFailure(Result result, const char* source, int line, const char* text) {
    Log("Result %08x at %s(%d): %s failed! ", result, source, line, text);
}

} // namespace zund
