/*
 * Lists a directory through opendir and readdir, filling the caller's DirectoryEntry with each
 * name and whether stat sees a directory. Open keeps the path in path_ so that Next can join it
 * with every name for stat. Next fails until an Open succeeds, and Close, also run by the
 * destructor, ends the listing.
 */
#include "base/io/DirectoryIterator.h"

#include "base/Format.h"
#include "base/io/ResultFromErrno.h"

#include <cerrno>
#include <sys/stat.h>

namespace zund::io {

DirectoryIterator::~DirectoryIterator() {
    Close();
}

Result DirectoryIterator::Open(const char* path, DirectoryEntry* first) {
    // Reopening closes the earlier listing first, so one iterator can walk several directories in
    // turn.
    if (listing_ != nullptr) {
        Close();
    }
    if (path == nullptr) {
        return kResultInvalidArgument;
    }
    const std::int32_t length = FormatString(path_, kDirectoryPathCapacity, "%s", path);
    if (length < 0) {
        return static_cast<Result>(length);
    }
    listing_ = opendir(path_);
    if (listing_ == nullptr) {
        if (errno == ENOENT) {
            return kResultNotFound;
        }
        if (errno == ENOTDIR) {
            return kResultNotDirectory;
        }
        return ResultFromErrno();
    }
    return Next(first);
}

Result DirectoryIterator::Next(DirectoryEntry* next) {
    if (listing_ == nullptr) {
        return kResultBadFileDescriptor;
    }
    // Cleared first because readdir does not reset errno, so a stale value from an earlier call
    // would turn the end of the listing into a failure.
    errno = 0;
    const dirent* entry = readdir(listing_);
    if (entry == nullptr) {
        // readdir leaves errno alone at the end of the stream and sets it on a read error.
        return errno == 0 ? kResultEndOfEnumeration : ResultFromErrno();
    }
    char entryPath[kDirectoryPathCapacity];
    std::int32_t length = FormatString(entryPath, kDirectoryPathCapacity, "%s/%s", path_, entry->d_name);
    if (length < 0) {
        return static_cast<Result>(length);
    }
    struct stat status;
    if (stat(entryPath, &status) != 0) {
        return ResultFromErrno();
    }
    // The name is copied only after stat succeeds, so an entry that fails leaves the caller's
    // DirectoryEntry as it was.
    length = FormatString(next->name, kDirectoryEntryNameCapacity, "%s", entry->d_name);
    if (length < 0) {
        return static_cast<Result>(length);
    }
    next->isFile = S_ISDIR(status.st_mode) ? 0 : 1;
    return kResultSuccess;
}

Result DirectoryIterator::Close() {
    if (listing_ == nullptr) {
        return kResultSuccess;
    }
    const int status = closedir(listing_);
    // Cleared even when closedir fails, so a later Close or the destructor never closes the same
    // stream twice.
    listing_ = nullptr;
    return status != 0 ? ResultFromErrno() : kResultSuccess;
}

} // namespace zund::io
