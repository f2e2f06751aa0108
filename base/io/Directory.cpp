/*
 * Creates directories, one at a time or with every missing parent, deletes files and checks for a
 * directory, turning errno into Result codes. CreateDirectories recurses on the path before its
 * last slash and accepts an existing directory at every level. CreateDirectory checks with stat
 * before calling mkdir, so an existing entry is classified without an error.
 */
#include "base/io/Directory.h"

#include "base/Allocator.h"
#include "base/io/DirectoryIterator.h"
#include "base/io/ResultFromErrno.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zund::io {

namespace {

constexpr mode_t kDirectoryMode = 0777;

// What already stands at the path: 0x10006 for a directory, 0x80010008 for anything else, 0 for nothing.
Result ExistingEntryResult(const char* path) {
    struct stat status;
    // Any stat failure, not only a missing entry, is taken to mean nothing is there and is left to
    // mkdir.
    if (stat(path, &status) != 0) {
        return kResultSuccess;
    }
    return S_ISDIR(status.st_mode) ? kResultAlreadyExists : kResultNotDirectory;
}

} // namespace

Result CreateDirectory(const char* path) {
    if (path == nullptr) {
        return kResultInvalidArgument;
    }
    Result existing = ExistingEntryResult(path);
    if (existing != kResultSuccess) {
        return existing;
    }
    // The process umask further reduces this mode.
    if (mkdir(path, kDirectoryMode) == 0) {
        return kResultSuccess;
    }
    if (errno == EEXIST) {
        // Created meanwhile, or a name that stat cannot follow (a dangling link): only a directory counts.
        existing = ExistingEntryResult(path);
        return existing == kResultAlreadyExists ? kResultAlreadyExists : kResultNotDirectory;
    }
    return ResultFromErrno();
}

Result CreateDirectories(const char* path) {
    if (path == nullptr) {
        return kResultInvalidArgument;
    }
    const char* lastSlash = std::strrchr(path, '/');
    if (lastSlash == nullptr) {
        // A lone name goes straight to CreateDirectory, so for an existing directory it returns
        // kResultAlreadyExists here rather than success.
        if (std::strcmp(path, "..") == 0) {
            return kResultInvalidArgument;
        }
        return CreateDirectory(path);
    }
    // A single leading slash leaves no parent to create; for "a/b/c", "a/b" is made first, which
    // in turn makes "a" first.
    if (lastSlash != path) {
        const std::size_t parentLength = static_cast<std::size_t>(lastSlash - path);
        if (parentLength >= UINT32_MAX) {
            return kResultOutOfMemory;
        }
        auto* parent = static_cast<char*>(
            Allocator::Allocate(g_defaultAllocator, static_cast<std::uint32_t>(parentLength + 1), 0, 0));
        if (parent == nullptr) {
            return kResultOutOfMemory;
        }
        std::memcpy(parent, path, parentLength);
        parent[parentLength] = '\0';
        const Result result = CreateDirectories(parent);
        Allocator::Free(g_defaultAllocator, parent);
        if (result != kResultSuccess && result != kResultAlreadyExists) {
            return result;
        }
    }
    const char* last = lastSlash + 1;
    // A trailing slash or a final "." part needs nothing beyond its parent, so "a/b/" is done once
    // "a/b" exists.
    if (*last == '\0' || std::strcmp(last, ".") == 0) {
        return kResultSuccess;
    }
    if (std::strcmp(last, "..") == 0) {
        return kResultInvalidArgument;
    }
    const Result result = CreateDirectory(path);
    return result == kResultAlreadyExists ? kResultSuccess : result;
}

Result DeleteFile(const char* path) {
    if (path == nullptr) {
        return kResultInvalidArgument;
    }
    // Any other unlink error is turned into a Result from errno.
    return unlink(path) == 0 ? kResultSuccess : ResultFromErrno();
}

Result DirectoryExists(const char* path) {
    if (path == nullptr) {
        return kResultInvalidArgument;
    }
    DirectoryIterator iterator;
    DirectoryEntry first;
    const Result result = iterator.Open(path, &first);
    // A listing that opened proves the directory, whatever became of its first entry.
    const bool listed = iterator.IsOpen();
    iterator.Close();
    if (listed) {
        return kResultSuccess;
    }
    // These three results pass through; every other failure is reported as not found.
    if (result == kResultInvalidArgument || result == kResultNotFound || result == kResultNotDirectory) {
        return result;
    }
    return kResultNotFound;
}

} // namespace zund::io
