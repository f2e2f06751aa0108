#include "mcp/platform/SerialMarker.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace zund::tamsel::platform {

SerialMarker::SerialMarker(std::string path) : path_(std::move(path)) {}

void SerialMarker::write(std::string_view marker) const {
    // Never created: a missing line stays missing. O_NOCTTY keeps the line from becoming our terminal.
    const int line = open(path_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (line < 0) return;
    std::string bytes(marker);
    bytes.push_back('\0');
    [[maybe_unused]] const ssize_t written = ::write(line, bytes.data(), bytes.size());
    close(line);
}

} // namespace zund::tamsel::platform
