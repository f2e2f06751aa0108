/*
 * Carries out save requests on disk. Each save is a directory under the root that holds a data
 * file and a hash file. A write fills name.new; closeAndCommit then renames the current save to
 * name.old, moves the staged directory into place and deletes the old one. restoreOld renames a
 * leftover name.old back whenever the main directory is missing, so a commit cut between its
 * renames is recovered on the next access. A read compares the stored 16-digit CRC-64 with the
 * data and fails with kResultSaveHashMismatch on any difference.
 */
#include "engine/app/save/Crc64.h"
#include "engine/app/save/SaveSystem.h"

#include "base/io/Directory.h"
#include "base/io/ResultFromErrno.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace dwen {

namespace {

// Reserving the summed size lets the three appends build the path with one allocation.
String join(std::string_view first, std::string_view second, std::string_view third = {}) {
    String path;
    path.reserve(first.size() + second.size() + third.size());
    path.append(first).append(second).append(third);
    return path;
}

bool directoryExists(const String& path) {
    return zund::io::DirectoryExists(path.c_str()) == zund::kResultSuccess;
}

zund::Result renamePath(const String& from, const String& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? zund::kResultSuccess : zund::io::ResultFromErrno();
}

// Deletes a save directory's two files (failures ignored), then the directory itself.
zund::Result removeSaveDirectory(const String& directory) {
    zund::io::DeleteFile(join(directory, "/data").c_str());
    zund::io::DeleteFile(join(directory, "/hash").c_str());
    return ::rmdir(directory.c_str()) == 0 ? zund::kResultSuccess : zund::io::ResultFromErrno();
}

void closeBoth(SaveFileSet& files) {
    files.data.Close();
    files.hash.Close();
}

// The hash is written as 16 hex digits without the terminator. The hash file is synced, then the
// data file. The first failure is returned with both files still open, for the caller to close.
zund::Result writeFiles(SaveFileSet& files, const Vector<std::uint8_t>& data) {
    std::uint32_t written = 0;
    zund::Result result = files.data.Write(data.data(), static_cast<std::uint32_t>(data.size()), &written);
    if (zund::IsFailure(result)) {
        return result;
    }
    char text[17];
    formatCrc64(crc64(data.data(), data.size()), text);
    result = files.hash.Write(text, 16, &written);
    if (zund::IsFailure(result)) {
        return result;
    }
    result = files.hash.Sync();
    if (zund::IsFailure(result)) {
        return result;
    }
    return files.data.Sync();
}

// On entry, data's size is the most that will be read; it is then shrunk to the count actually
// read, and cleared if the read fails. Asking for 17 hash bytes means a hash file longer than 16
// bytes yields 17 and counts as a mismatch.
zund::Result readFiles(SaveFileSet& files, Vector<std::uint8_t>& data) {
    std::uint32_t count = 0;
    zund::Result result = files.data.Read(data.data(), static_cast<std::uint32_t>(data.size()), &count);
    if (zund::IsFailure(result)) {
        data.clear();
        return result;
    }
    data.resize(count);
    char stored[17] = {};
    std::uint32_t hashCount = 0;
    result = files.hash.Read(stored, sizeof stored, &hashCount);
    if (zund::IsFailure(result)) {
        return result;
    }
    char expected[17];
    formatCrc64(crc64(data.data(), data.size()), expected);
    return hashCount == 16 && std::memcmp(stored, expected, 16) == 0 ? zund::kResultSuccess
                                                                       : kResultSaveHashMismatch;
}

} // namespace

// Rejects names that would leave the root or split the path: empty, ".", "..", any '/' or an
// embedded NUL. For example, "a/b" is false.
bool SaveSystem::isValidSlotName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Acts only when the directory is missing and a sibling with ".old" appended exists. A present
// directory, or no old copy, counts as success.
zund::Result SaveSystem::restoreOld(const String& directory) {
    if (directoryExists(directory)) {
        return zund::kResultSuccess;
    }
    const String old = join(directory, ".old");
    if (!directoryExists(old)) {
        return zund::kResultSuccess;
    }
    return renamePath(old, directory);
}

zund::Result SaveSystem::openFiles(SaveFileSet& files, std::string_view root, std::string_view name,
                                   SaveAction mode) {
    files.writeMode = mode == SaveAction::Write;
    files.mode = mode;
    files.root = String(root);
    files.name = String(name);
    files.newName = join(name, ".new");
    files.oldName = join(name, ".old");
    // A write works in name.new and never touches the current save until commit. A read uses name
    // itself.
    const String directory = join(root, files.writeMode ? std::string_view(files.newName) : name);
    zund::Result result = restoreOld(directory);
    if (zund::IsFailure(result)) {
        return result;
    }
    if (!directoryExists(directory)) {
        if (!files.writeMode) {
            // A read of a save that does not exist fails here, before any file is opened.
            return zund::kResultNotFound;
        }
        result = zund::io::CreateDirectory(directory.c_str());
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    // A read opens read-only: it never needs to change the files.
    const std::uint32_t access =
        files.writeMode ? zund::io::kFileAccessRead | zund::io::kFileAccessWrite : zund::io::kFileAccessRead;
    // A write truncates, so data from an earlier, unfinished staging never survives. A read
    // requires both files to exist.
    const std::uint32_t disposition = files.writeMode ? zund::io::kCreateOrTruncate : zund::io::kOpenExisting;
    result = files.data.Open(join(directory, "/data").c_str(), access, disposition);
    if (zund::IsFailure(result)) {
        return result;
    }
    return files.hash.Open(join(directory, "/hash").c_str(), access, disposition);
}

// Both files are closed before any result is checked, so neither stays open. A data close failure
// is reported first, and a read ends after the closes.
zund::Result SaveSystem::closeAndCommit(SaveFileSet& files) {
    zund::Result result = files.data.Close();
    const zund::Result hashResult = files.hash.Close();
    if (zund::IsFailure(result)) {
        return result;
    }
    if (!files.writeMode) {
        return zund::kResultSuccess;
    }
    if (zund::IsFailure(hashResult)) {
        return hashResult;
    }
    const String current = join(files.root, files.name);
    const String staged = join(files.root, files.newName);
    const String old = join(files.root, files.oldName);
    if (directoryExists(current)) {
        // An old copy beside a whole current save is a commit cut during its clean-up: finish that first,
        // or the rename below could never succeed again.
        if (directoryExists(old)) {
            result = removeSaveDirectory(old);
            if (zund::IsFailure(result)) {
                return result;
            }
        }
        // From here until the next rename there is no directory under the current name. restoreOld
        // relies on that to bring the old copy back.
        result = renamePath(current, old);
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    // A failure here leaves the old copy, which the next access renames back.
    result = renamePath(staged, current);
    if (zund::IsFailure(result)) {
        return result;
    }
    // The new save is already current here. An old copy left by a failure is removed by the next
    // commit, before its rename.
    if (directoryExists(old)) {
        result = removeSaveDirectory(old);
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    ::sync();
    return zund::kResultSuccess;
}

// True only for a valid name whose directory exists, after any old copy is restored, and whose
// data file opens for reading. The hash is not checked.
bool SaveSystem::existsOnStorage(std::string_view root, std::string_view name) {
    if (!isValidSlotName(name)) {
        return false;
    }
    const String directory = join(root, name);
    if (zund::IsFailure(restoreOld(directory)) || !directoryExists(directory)) {
        return false;
    }
    zund::io::File data;
    return zund::IsSuccess(data.Open(join(directory, "/data").c_str(), zund::io::kFileAccessRead,
                                     zund::io::kOpenExisting));
}

// For a write, data holds the bytes to store. For a read, its size is the most to read, and it
// ends up holding the bytes read. Remove needs no data. None, or any other action value, gives
// kResultGenericFailure.
zund::Result SaveSystem::perform(std::string_view root, std::string_view name, SaveAction action,
                                 Vector<std::uint8_t>& data) {
    SaveFileSet files;
    zund::Result result;
    switch (action) {
    case SaveAction::Write:
        result = openFiles(files, root, name, SaveAction::Write);
        if (zund::IsSuccess(result)) {
            result = writeFiles(files, data);
        }
        // Incomplete staging is never committed: the previous save stays, and the next write reuses it.
        if (zund::IsFailure(result)) {
            closeBoth(files);
            return result;
        }
        return closeAndCommit(files);
    case SaveAction::Read:
        // An empty buffer has no room to read into, so it is refused before any file is touched.
        if (data.empty()) {
            return zund::kResultInvalidArgument;
        }
        result = openFiles(files, root, name, SaveAction::Read);
        if (zund::IsFailure(result)) {
            data.clear();
            closeBoth(files);
            return result;
        }
        result = readFiles(files, data);
        closeBoth(files);
        return result;
    case SaveAction::Remove:
        // Removing a save that does not exist is refused. The check also restores an old copy, so
        // that copy is what gets removed.
        if (!existsOnStorage(root, name)) {
            return zund::kResultInvalidArgument;
        }
        // Only the main directory is removed, and the sync runs even if the removal failed.
        result = removeSaveDirectory(join(root, name));
        ::sync();
        return result;
    case SaveAction::None:
        break;
    }
    return zund::kResultGenericFailure;
}

} // namespace dwen
