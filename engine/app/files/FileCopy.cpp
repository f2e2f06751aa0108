#include "engine/app/files/FileUtils.h"

#include "base/io/ResultFromErrno.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dwen {

namespace {

// One sendfile call moves at most about 2 GiB; loop until the whole size is across.
bool sendWhole(int source, int destination, std::uint64_t size) {
    off_t offset = 0;
    std::uint64_t remaining = size;
    while (remaining != 0) {
        const std::size_t chunk = remaining > (1u << 30) ? (1u << 30) : static_cast<std::size_t>(remaining);
        const ssize_t sent = ::sendfile(destination, source, &offset, chunk);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) { // an error, or the source shrank
            return false;
        }
        remaining -= static_cast<std::uint64_t>(sent);
    }
    return true;
}

bool closeChecked(int descriptor) {
    return ::close(descriptor) == 0 || errno == EINTR;
}

String joinPath(const String& directory, const char* name) {
    String path = directory;
    path.push_back('/');
    path += name;
    return path;
}

// Opens a directory for listing without following a link in its last component.
DIR* openDirectoryNoFollow(const char* path) {
    const int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    DIR* listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        ::close(descriptor);
    }
    return listing;
}

bool isDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

enum class EntryKind { File, Directory, Link, Other };

EntryKind kindOf(const String& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
        return EntryKind::Other;
    }
    if (S_ISLNK(status.st_mode)) {
        return EntryKind::Link;
    }
    if (S_ISDIR(status.st_mode)) {
        return EntryKind::Directory;
    }
    return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Other;
}

bool isCreated(const Vector<std::pair<dev_t, ino_t>>& created, const String& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
        return false;
    }
    for (const auto& [device, inode] : created) {
        if (device == status.st_dev && inode == status.st_ino) {
            return true;
        }
    }
    return false;
}

} // namespace

bool FileUtils::copyFile(const char* source, const char* destination, CopyOverwrite overwrite, CopySync sync) {
    const int input = ::open(source, O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        return false;
    }
    struct stat status;
    if (::fstat(input, &status) != 0) {
        ::close(input);
        return false;
    }
    // An overwriting copy is written beside the destination and renamed over it only once it is whole,
    // so a failed copy keeps the old file.
    String target(destination);
    int output;
    if (overwrite == CopyOverwrite::Yes) {
        target += ".XXXXXX";
        output = ::mkostemp(target.data(), O_CLOEXEC);
        if (output >= 0 && ::fchmod(output, 0644) != 0) {
            ::close(output);
            ::unlink(target.c_str());
            output = -1;
        }
    } else {
        output = ::open(destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }
    if (output < 0) {
        ::close(input);
        return false;
    }
    bool success = sendWhole(input, output, static_cast<std::uint64_t>(status.st_size));
    ::close(input);
    if (success && sync == CopySync::Sync) {
        success = ::fsync(output) == 0;
    }
    success = closeChecked(output) && success;
    if (success && overwrite == CopyOverwrite::Yes) {
        success = ::rename(target.c_str(), destination) == 0;
    }
    if (!success) {
        ::unlink(target.c_str());
    }
    return success;
}

bool FileUtils::copyDirectory(const char* source, const char* destination) {
    struct stat status;
    if (::stat(destination, &status) == 0 && S_ISDIR(status.st_mode)) {
        return false;
    }
    // Directories still to copy; the walk is iterative so a deep tree cannot exhaust the copying thread's
    // small stack.
    Vector<std::pair<String, String>> pending;
    pending.emplace_back(String(source), String(destination));
    // The directories made by this copy: a destination inside the source is not copied into itself.
    Vector<std::pair<dev_t, ino_t>> created;
    bool first = true;
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        DIR* listing = first ? ::opendir(from.c_str()) : openDirectoryNoFollow(from.c_str());
        if (listing == nullptr) {
            return false;
        }
        first = false;
        if (::mkdir(to.c_str(), 0777) != 0 || ::stat(to.c_str(), &status) != 0) {
            ::closedir(listing);
            return false;
        }
        created.emplace_back(status.st_dev, status.st_ino);
        bool success = true;
        while (const dirent* entry = ::readdir(listing)) {
            if (isDotEntry(entry->d_name)) {
                continue;
            }
            const String fromEntry = joinPath(from, entry->d_name);
            const String toEntry = joinPath(to, entry->d_name);
            switch (kindOf(fromEntry)) {
            case EntryKind::File:
                success = copyFile(fromEntry.c_str(), toEntry.c_str(), CopyOverwrite::No, CopySync::Skip);
                break;
            case EntryKind::Directory:
                if (!isCreated(created, fromEntry)) {
                    pending.emplace_back(fromEntry, toEntry);
                }
                break;
            case EntryKind::Link:
            case EntryKind::Other:
                break; // links are never followed; devices and sockets are not copied
            }
            if (!success) {
                break;
            }
        }
        ::closedir(listing);
        if (!success) {
            return false;
        }
        ::sync();
    }
    return true;
}

bool FileUtils::deleteDirectory(const char* path) {
    // A link named as the tree goes itself; what it points to stays.
    if (kindOf(String(path)) == EntryKind::Link) {
        return ::unlink(path) == 0;
    }
    // Post-order without recursion: a directory is listed once (its files deleted, its subdirectories
    // pushed above it) and removed when it comes to the top again.
    Vector<std::pair<String, bool>> pending;
    pending.emplace_back(String(path), false);
    while (!pending.empty()) {
        if (pending.back().second) {
            const String directory = pending.back().first;
            pending.pop_back();
            if (::rmdir(directory.c_str()) != 0 && zund::IsFailure(zund::io::ResultFromErrno())) {
                return false;
            }
            continue;
        }
        pending.back().second = true;
        const String directory = pending.back().first;
        DIR* listing = openDirectoryNoFollow(directory.c_str());
        if (listing == nullptr) {
            return false;
        }
        bool success = true;
        while (const dirent* entry = ::readdir(listing)) {
            if (isDotEntry(entry->d_name)) {
                continue;
            }
            const String entryPath = joinPath(directory, entry->d_name);
            if (kindOf(entryPath) == EntryKind::Directory) {
                pending.emplace_back(entryPath, false);
                continue;
            }
            if (::unlink(entryPath.c_str()) != 0) {
                success = false;
                break;
            }
            ::sync();
        }
        ::closedir(listing);
        if (!success) {
            return false;
        }
    }
    return true;
}

zund::Result renameFile(const char* oldPath, const char* newPath) {
    if (::rename(oldPath, newPath) != 0) {
        return zund::io::ResultFromErrno();
    }
    return 0;
}

} // namespace dwen
