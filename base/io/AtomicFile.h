#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace zund::io {

// Suffix of the temporary file WriteFileAtomically writes beside the target. It is not ".new", which
// the battery-save rotation uses for a file of its own.
inline constexpr std::string_view kAtomicWriteSuffix = ".writing";

// Replaces path with data so that a reader, or the file after a power cut, holds either the old or the
// new content whole: data goes to path + kAtomicWriteSuffix in the same directory, is flushed to disk,
// renamed over path, and the directory is flushed. False, with path unchanged, the temporary file
// removed and errno set by the step that failed, on any failure.
bool WriteFileAtomically(const std::string& path, std::string_view data);

// The system calls of WriteFileAtomically, one per step. Tests replace them to fail each step in turn
// and restore the defaults afterwards.
struct AtomicWriteCalls {
    int (*openFile)(const char* path, int flags, mode_t mode);
    ssize_t (*writeBytes)(int descriptor, const void* data, size_t size);
    int (*syncFile)(int descriptor);
    int (*closeFile)(int descriptor);
    int (*renameFile)(const char* from, const char* to);
};
AtomicWriteCalls defaultAtomicWriteCalls();
AtomicWriteCalls& atomicWriteCalls();

} // namespace zund::io
