#pragma once

#include "base/Result.h"

#include <cstdint>
#include <dirent.h>

namespace zund::io {

inline constexpr std::uint32_t kDirectoryPathCapacity = 256;
inline constexpr std::uint32_t kDirectoryEntryNameCapacity = 257;

struct DirectoryEntry {
    char name[kDirectoryEntryNameCapacity];
    // 1 unless the entry is a directory; symbolic links count as what they point to.
    std::int32_t isFile;
};

// Lists a directory's entries, "." and ".." included, in the order the file system gives them.
class DirectoryIterator {
public:
    DirectoryIterator() = default;
    DirectoryIterator(const DirectoryIterator&) = delete;
    DirectoryIterator& operator=(const DirectoryIterator&) = delete;
    // Closes a listing that is still open.
    ~DirectoryIterator();

    // Opens the listing and delivers the first entry. 0x80000007 for a path of 256 characters or more,
    // 0x80000008 when it does not exist, 0x80010008 when it is not a directory.
    Result Open(const char* path, DirectoryEntry* first);
    // 0x10005 at the end. An entry that cannot be examined (a dangling link, a joined path or name that does
    // not fit) returns a failure; the following Next moves past it.
    Result Next(DirectoryEntry* next);
    Result Close();

    bool IsOpen() const { return listing_ != nullptr; }

private:
    char path_[kDirectoryPathCapacity] = {};
    DIR* listing_ = nullptr;
};

} // namespace zund::io
