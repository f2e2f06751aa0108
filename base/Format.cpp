/*
 * printf-style formatting into a caller's buffer. FormatString gathers its variable arguments and
 * hands them to FormatStringV, which wraps vsnprintf and maps its outcomes to result codes.
 */
#include "base/Format.h"

#include "base/Result.h"

#include <cstdio>

namespace zund {

std::int32_t FormatString(char* buffer, std::uint32_t capacity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::int32_t result = FormatStringV(buffer, capacity, format, arguments);
    va_end(arguments);
    return result;
}

std::int32_t FormatStringV(char* buffer, std::uint32_t capacity, const char* format, va_list arguments) {
    // Without a buffer the capacity passed is 0, so vsnprintf only counts.
    const int length = std::vsnprintf(buffer, buffer != nullptr ? capacity : 0, format, arguments);
    if (length < 0) {
        return static_cast<std::int32_t>(kResultInvalidArgument);
    }
    // length counts the full text, so length >= capacity means the output was cut. Example:
    // capacity 4 and "hello" give length 5.
    if (buffer != nullptr && static_cast<std::uint32_t>(length) >= capacity) {
        return static_cast<std::int32_t>(kResultOutOfMemory);
    }
    return length;
}

} // namespace zund
