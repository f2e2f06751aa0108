/*
 * Picks the panel layout from the board type file. boardLayout opens the file at the platform's
 * device path for kBoardTypePath, and readBoardType checks its size and reads all of it into a
 * bounded buffer. The text then chooses kVrqLayout when it contains "-vrq" and kProClassicLayout
 * otherwise. A failure to open, stat, fit or fully read prints one error line and falls back to
 * kVrqLayout.
 */
#include "diagnostics/src/controller/BoardType.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths/DevicePath.h"

namespace zund::diag {
namespace {

// 127 bytes of text plus the terminating NUL fill the 128-byte buffer, so a file of exactly 128
// bytes is refused as too long.
constexpr off_t kMaxBoardTypeLength = 127;

// The whole file into `text` (NUL-terminated); false after the message.
bool readBoardType(int descriptor, char (&text)[kMaxBoardTypeLength + 1]) {
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        std::fputs("error: failed reading boardtype\n", stderr);
        return false;
    }
    // The size is checked before any read, so text + done can never pass the end of the buffer.
    if (info.st_size > kMaxBoardTypeLength) {
        std::fputs("error: boardtype is too long\n", stderr);
        return false;
    }
    const std::size_t length = std::size_t(info.st_size);
    std::size_t done = 0;
    // read may return fewer bytes than asked, so it loops; EINTR retries, while end of file or an
    // error stops early and leaves done below length.
    while (done < length) {
        const ssize_t got = read(descriptor, text + done, length - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += std::size_t(got);
    }
    // done is at most length, which is at most 127, so the NUL always lands inside the buffer.
    text[done] = '\0';
    if (done < length) {
        std::fputs("error: failed reading boardtype\n", stderr);
        return false;
    }
    return true;
}

} // namespace

// The file is read again on every call, and the descriptor is closed before the text is examined.
const Layout& boardLayout() {
    const std::string path = platform::devicePath(kBoardTypePath);
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        std::fprintf(stderr, "error: failed opening %s\n", path.c_str());
        return kVrqLayout;
    }
    char text[kMaxBoardTypeLength + 1];
    const bool read = readBoardType(descriptor, text);
    close(descriptor);
    // The bytes read form a string: a NUL inside the file ends it.
    if (!read || std::strstr(text, "-vrq") != nullptr) return kVrqLayout;
    return kProClassicLayout;
}

} // namespace zund::diag
