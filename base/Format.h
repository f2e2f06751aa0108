#pragma once

#include <cstdarg>
#include <cstdint>

namespace zund {

// printf-style formatting into a caller's buffer. Returns the length of the text (without terminator),
// or a failure code that reads negative as i32: 0x80000007 when the text was cut (the buffer then holds
// capacity - 1 characters and a terminator), 0x80000004 on an encoding error. A null buffer only measures.
std::int32_t FormatString(char* buffer, std::uint32_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
std::int32_t FormatStringV(char* buffer, std::uint32_t capacity, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

} // namespace zund
