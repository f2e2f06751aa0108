#pragma once
// The console's absolute paths (devices, /etc, /sys, /proc, /var, /opt, /usr/bin, /sbin, /bin) as a
// program opens or runs them. A test or a development machine names a folder in TAMSEL_ROOT and the
// programs find their files under it; console builds (TAMSEL_CONSOLE_DEVICES) never read the variable.

#include <cstddef>
#include <string>
#include <string_view>

namespace zund::platform {

// `absolute` under the TAMSEL_ROOT folder when the variable is set and not empty; any other path, and
// every path when the variable is unset, unchanged.
std::string devicePath(std::string_view absolute);

// devicePath(absolute) into a program's fixed buffer. A result that does not fit is refused, never cut:
// false, an error line on standard error, and an empty buffer.
bool devicePath(char* buffer, std::size_t size, std::string_view absolute);
template <std::size_t N>
bool devicePath(char (&buffer)[N], std::string_view absolute) {
    return devicePath(buffer, N, absolute);
}

// printf-style formatting of an absolute path, then devicePath, into the buffer; refused as above.
bool formatDevicePath(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

} // namespace zund::platform
