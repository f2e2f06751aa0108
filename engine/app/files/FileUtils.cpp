/*
 * File helpers over the base I/O layer. readWholeFile and resolveExistingPath first collapse runs
 * of slashes with normalizePath, then open through zund::io::File. readWholeFile returns the
 * contents with an extra zero byte. resolveExistingPath also folds "." and ".." by text alone.
 * listDirectories and listFiles share one listing walk and filter its entries by kind and
 * extension.
 */
#include "engine/app/files/FileUtils.h"

#include "base/io/DirectoryIterator.h"
#include "base/io/File.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dwen {

zund::Result FileUtils::readWholeFile(const char* path, Vector<std::uint8_t>& bytes, std::uint64_t* size) {
    String normalized(path);
    // normalizePath shortens the copy in place and returns its new end; the resize trims the
    // string to match, so "a//b" becomes length 3.
    normalized.resize(static_cast<std::size_t>(normalizePath(normalized.data()) - normalized.data()));

    zund::io::File file;
    zund::Result result = file.Open(normalized.c_str(), zund::io::kFileAccessRead, zund::io::kOpenExisting);
    if (zund::IsFailure(result)) {
        return result;
    }
    std::uint64_t fileSize = 0;
    result = file.GetSize(&fileSize);
    if (zund::IsFailure(result)) {
        return result;
    }
    // The buffer and every read are sized in 32 bits.
    if (fileSize >= UINT32_MAX) {
        return zund::kResultOutOfMemory;
    }
    bytes.clear();
    // One byte more than the file, left zero, so the contents can also be read as a C string;
    // *size still reports the file's own length.
    bytes.resize(static_cast<std::size_t>(fileSize) + 1, 0);
    std::uint64_t done = 0;
    while (done < fileSize) {
        std::uint32_t count = 0;
        // Loops because a read may return fewer bytes than asked; each call asks for what is still
        // missing.
        result = file.Read(bytes.data() + done, static_cast<std::uint32_t>(fileSize - done), &count);
        if (zund::IsFailure(result)) {
            return result;
        }
        if (count == 0) { // the file shrank while it was read
            return zund::kResultIoError;
        }
        done += count;
    }
    result = file.Close();
    if (zund::IsFailure(result)) {
        return result;
    }
    *size = fileSize;
    return 0;
}

// Collapses each run of slashes to one, in place: "//a///b/" becomes "/a/b/". Returns a pointer to
// the new terminating zero.
char* FileUtils::normalizePath(char* path) {
    char* write = path;
    for (const char* read = path; *read != '\0'; ++read) {
        if (*read == '/' && write != path && write[-1] == '/') {
            continue;
        }
        *write++ = *read;
    }
    *write = '\0';
    return write;
}

// Scans left to right and turns each "//" pair into one slash, returning a new string, so "a//b"
// becomes "a/b".
String FileUtils::cleanupPath(const char* path) {
    String cleaned;
    const std::size_t length = std::strlen(path);
    for (std::size_t i = 0; i < length;) {
        if (path[i] == '/' && i + 1 < length && path[i + 1] == '/') {
            cleaned.push_back('/');
            i += 2;
            continue;
        }
        cleaned.push_back(path[i++]);
    }
    return cleaned;
}

// Works on text only: no link is followed. The joined path is written to resolved even when
// opening it then fails, and the Open result is returned. Example: "a/b/../c" resolves to "a/c".
zund::Result FileUtils::resolveExistingPath(const char* path, String* resolved) {
    String normalized(path);
    normalized.resize(static_cast<std::size_t>(normalizePath(normalized.data()) - normalized.data()));

    Vector<String> components;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = normalized.find('/', start);
        const String component = normalized.substr(start, slash == String::npos ? String::npos : slash - start);
        // A leading "." is kept, so "./x" stays as written.
        const bool first = components.empty() && start == 0;
        if (component == "." && !first) {
            // dropped
        } else if (component == ".." && !components.empty() && !components.back().empty() &&
                   components.back() != "..") {
            components.pop_back();
        } else {
            components.push_back(component);
        }
        if (slash == String::npos) {
            break;
        }
        start = slash + 1;
    }
    String joined;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i != 0) {
            joined.push_back('/');
        }
        joined += components[i];
    }
    if (resolved != nullptr) {
        *resolved = joined;
    }
    zund::io::File file;
    return file.Open(joined.c_str(), zund::io::kFileAccessRead, zund::io::kOpenExisting);
}

// Opens read-only, so an existing file that cannot be read reports false.
bool FileUtils::fileExists(const char* path) {
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    ::close(descriptor);
    return true;
}

namespace {

// Walks a listing with the base iterator; an entry that cannot be examined (a dangling link) is passed over.
template <class Visit> void forEachEntry(const char* path, Visit visit) {
    zund::io::DirectoryIterator iterator;
    zund::io::DirectoryEntry entry;
    // Open returns the result for the first entry as well.
    zund::Result result = iterator.Open(path, &entry);
    if (!iterator.IsOpen()) {
        return;
    }
    // Entries with other errors are skipped; a bad descriptor ends the walk, since no further
    // entry can come.
    while (result != zund::kResultEndOfEnumeration) {
        if (result == 0) {
            visit(entry);
        } else if (result == zund::kResultBadFileDescriptor) {
            break;
        }
        result = iterator.Next(&entry);
    }
}

} // namespace

Vector<String> FileUtils::listDirectories(const char* path) {
    Vector<String> names;
    forEachEntry(path, [&](const zund::io::DirectoryEntry& entry) {
        // Keeps every entry whose isFile flag is zero.
        if (entry.isFile == 0) {
            names.emplace_back(entry.name);
        }
    });
    return names;
}

Vector<String> FileUtils::listFiles(const char* path, const char* extension) {
    Vector<String> names;
    const std::size_t extensionLength = std::strlen(extension);
    forEachEntry(path, [&](const zund::io::DirectoryEntry& entry) {
        if (entry.isFile == 0) {
            return;
        }
        const std::size_t length = std::strlen(entry.name);
        // The extension must follow a dot. With "lua", "a.lua" is kept, "alua" and "lua" are
        // dropped, and an empty extension keeps every file.
        if (extensionLength != 0 &&
            (length < extensionLength + 1 || entry.name[length - extensionLength - 1] != '.' ||
             std::memcmp(entry.name + length - extensionLength, extension, extensionLength) != 0)) {
            return;
        }
        names.emplace_back(entry.name);
    });
    return names;
}

} // namespace dwen
