/*
 * Writes a file through a temporary file beside it, so that rename swaps the target in whole; each
 * system call goes through a table that can be replaced.
 */
#include "base/io/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zund::io {
namespace {

// open is variadic, so this wrapper with a fixed signature is what fits the table's function
// pointer.
int openFile(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }

bool writeAll(const AtomicWriteCalls& calls, int descriptor, std::string_view data) {
    while (!data.empty()) {
        // Loops over partial writes, dropping the written prefix each time; a write interrupted by
        // EINTR is retried.
        const ssize_t written = calls.writeBytes(descriptor, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {  // no progress and no reason: the disk is taken as full
            errno = ENOSPC;
            return false;
        }
        data.remove_prefix(size_t(written));
    }
    return true;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For example, "a/b" gives "a", "/b" gives "/" and "b" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

AtomicWriteCalls defaultAtomicWriteCalls() { return {openFile, write, fsync, close, rename}; }

AtomicWriteCalls& atomicWriteCalls() {
    // One shared table, built on first use, which tests overwrite and then restore.
    static AtomicWriteCalls calls = defaultAtomicWriteCalls();
    return calls;
}

bool WriteFileAtomically(const std::string& path, std::string_view data) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const AtomicWriteCalls& calls = atomicWriteCalls();
    const std::string temporary = path + std::string(kAtomicWriteSuffix);
    const int descriptor = calls.openFile(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return false;
    int failure = 0;
    // failure keeps the first errno; close still runs after a failed write or sync, and rename is
    // skipped.
    if (!writeAll(calls, descriptor, data) || calls.syncFile(descriptor) != 0) failure = errno;
    if (calls.closeFile(descriptor) != 0 && failure == 0) failure = errno;
    if (failure == 0 && calls.renameFile(temporary.c_str(), path.c_str()) != 0) failure = errno;
    if (failure != 0) {
        // unlink may change errno, so the saved failure is restored afterwards.
        unlink(temporary.c_str());
        errno = failure;
        return false;
    }
    // The rename itself reaches the disk with the directory.
    const int directory = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

} // namespace zund::io
