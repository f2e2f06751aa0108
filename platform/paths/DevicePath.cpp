/*
 * Turns the console's absolute paths into the paths a program opens. In non-console builds they go
 * under the TAMSEL_ROOT folder. The fixed-buffer variant copies the whole result or refuses it
 * with an error line. formatDevicePath formats first and then goes through that same check.
 */
#include "platform/paths/DevicePath.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zund::platform {

std::string devicePath(std::string_view absolute) {
#if TAMSEL_CONSOLE_DEVICES
    return std::string(absolute);
#else
    const char* root = std::getenv("TAMSEL_ROOT");
    // Relative or empty paths, and an unset or empty variable, all pass through unchanged.
    if (root == nullptr || root[0] == '\0' || absolute.empty() || absolute.front() != '/') {
        return std::string(absolute);
    }
    std::string_view folder = root;
    // "/tmp/x/" and "/tmp/x" name the same folder; keep "/" itself as the folder "".
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    std::string rooted(folder);
    // For example, root "/tmp/x/" and path "/dev/fb0" give "/tmp/x/dev/fb0". Root "/" trims to "",
    // which leaves the path as it was.
    rooted += absolute;
    return rooted;
#endif
}

bool devicePath(char* buffer, std::size_t size, std::string_view absolute) {
    const std::string path = devicePath(absolute);
    // `size` counts the terminator: a 128-byte buffer holds at most 127 characters.
    if (path.size() >= size) {
        std::fprintf(stderr, "error: path longer than %zu bytes: %s\n", size - 1, path.c_str());
        if (size > 0) buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

bool formatDevicePath(char* buffer, std::size_t size, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measuring;
    va_copy(measuring, arguments);
    // A first pass into a null buffer only measures the length. It uses a copy of the list,
    // because a va_list can be consumed only once. A negative result leaves the formatted string
    // empty.
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string formatted(length > 0 ? std::size_t(length) : 0, '\0');
    // The +1 lets vsnprintf write its terminator into std::string's spare byte after the data.
    if (length > 0) std::vsnprintf(formatted.data(), formatted.size() + 1, format, arguments);
    va_end(arguments);
    return devicePath(buffer, size, formatted);
}

} // namespace zund::platform
