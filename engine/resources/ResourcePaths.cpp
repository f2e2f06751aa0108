/*
 * Parses resource URLs by their scheme prefix and reads a whole file into a newly allocated,
 * zero-terminated buffer. parseUrl builds on parseUrlScheme and treats text with no known prefix
 * as a file path. readFileToBuffer normalizes the path, opens the file, then reads until the size
 * reported at open is filled. Any failure frees the buffer and returns the code, and success hands
 * the buffer to the caller through the out parameters.
 */
#include "engine/resources/ResourcePaths.h"

#include "base/io/File.h"
#include "engine/app/files/FileUtils.h"

#include <cstring>

namespace dwen {

namespace {

struct Scheme {
    const char* prefix;
    std::uint32_t kind;
};

// Tested in this order; "https://" does not match "http://" and is tested after it.
constexpr Scheme kSchemes[] = {
    {"file://", Url::kFile}, {"host://", Url::kHost}, {"mem://", Url::kMemory},
    {"http://", Url::kHttp}, {"https://", Url::kHttps},
};

} // namespace

Url parseUrlScheme(const char* text) {
    Url url;
    for (const Scheme& scheme : kSchemes) {
        const std::size_t length = std::strlen(scheme.prefix);
        if (std::strncmp(text, scheme.prefix, length) == 0) {
            url.rest = text + length;
            url.kind = scheme.kind;
            return url;
        }
    }
    return url;
}

Url parseUrl(const char* text) {
    Url url = parseUrlScheme(text);
    // No recognized scheme: the whole text is a file path, e.g. "data/x.png" gives kFile with rest
    // "data/x.png".
    if (url.kind == Url::kUnknown) {
        url.rest = text;
        url.kind = Url::kFile;
    }
    return url;
}

String appendPathSeparator(const String& text) {
    String joined = text;
    joined.push_back('/');
    return joined;
}

zund::Result readFileToBuffer(const char* path, std::uint8_t** bytes, std::uint32_t* size) {
    String normalized(path);
    // normalizePath rewrites the text in place and returns its new end; the resize cuts the string
    // there.
    normalized.resize(static_cast<std::size_t>(FileUtils::normalizePath(normalized.data()) - normalized.data()));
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
    // The buffer, its terminator and every read are sized in 32 bits.
    if (fileSize >= UINT32_MAX) {
        return zund::kResultOutOfMemory;
    }
    zund::Allocator* allocator = zund::GlobalOrDefaultAllocator();
    auto* buffer = static_cast<std::uint8_t*>(
        zund::Allocator::Allocate(allocator, static_cast<std::uint32_t>(fileSize) + 1, 64, 0));
    if (buffer == nullptr) {
        return zund::kResultOutOfMemory;
    }
    std::uint64_t done = 0;
    while (done < fileSize) {
        std::uint32_t count = 0;
        // A read may return fewer bytes than asked, so the loop resumes at offset done.
        result = file.Read(buffer + done, static_cast<std::uint32_t>(fileSize - done), &count);
        if (zund::IsSuccess(result) && count == 0) {
            result = zund::kResultIoError; // the file shrank while it was read
        }
        if (zund::IsFailure(result)) {
            zund::Allocator::Free(allocator, buffer);
            return result;
        }
        done += count;
    }
    result = file.Close();
    if (zund::IsFailure(result)) {
        zund::Allocator::Free(allocator, buffer);
        return result;
    }
    // Makes the contents usable as a C string; the reported size excludes this byte.
    buffer[fileSize] = 0;
    *bytes = buffer;
    *size = static_cast<std::uint32_t>(fileSize);
    return 0;
}

} // namespace dwen
