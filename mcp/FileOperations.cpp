/*
 * Creates a directory path one prefix at a time, accepting each prefix that already exists as a
 * directory. On failure it stops at the first prefix that fails. errno is cleared on every
 * failure, and a small ErrorCode is returned instead.
 */
#include "mcp/FileOperations.h"

#include <cerrno>
#include <sys/stat.h>

namespace zund::tamsel {
namespace {

ErrorCode makeDirectory(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return Success;
        errno = 0;
        return NotADirectory;
    }
    if (mkdir(path.c_str(), 0755) == 0) return Success;
    if (errno == EEXIST && stat(path.c_str(), &info) == 0) {
        // Made by someone else meanwhile.
        errno = 0;
        return S_ISDIR(info.st_mode) ? Success : NotADirectory;
    }
    errno = 0;
    return DirectoryCreateFailed;
}

} // namespace

ErrorCode makeDirectories(const std::string& path) {
    // The search starts at index 1 so that a leading '/' gives no empty prefix. For "/a/b" it
    // makes "/a" and then "/a/b".
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (ErrorCode error = makeDirectory(path.substr(0, slash)); error != Success) return error;
    }
    return makeDirectory(path);
}

} // namespace zund::tamsel
