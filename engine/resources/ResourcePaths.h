#pragma once

#include "base/Result.h"
#include "engine/scene/Containers.h"

#include <cstdint>

namespace dwen {

// A recognised URL: the text after the scheme prefix and the scheme's kind.
struct Url {
    static constexpr std::uint32_t kHttp = 0;
    static constexpr std::uint32_t kHttps = 1;
    static constexpr std::uint32_t kFile = 2;
    static constexpr std::uint32_t kHost = 3;
    static constexpr std::uint32_t kMemory = 4;
    static constexpr std::uint32_t kUnknown = 0x7FFFFFFF;

    const char* rest = nullptr;
    std::uint32_t length = 0;
    std::uint32_t kind = kUnknown;
    std::uint8_t reserved[16] = {};
};

// The schemes in table order; without a known prefix: rest null, kind 0x7FFFFFFF.
Url parseUrlScheme(const char* text);
// The same, a text without a known prefix being a plain file path (rest = the text, kind 2).
Url parseUrl(const char* text);
String appendPathSeparator(const String& text);

// The whole file (path normalised) in a block of size + 1 bytes aligned to 64 from the global allocator,
// with a NUL after the data; the caller frees it there. Failures of open, size, read or close are
// returned and nothing is kept.
zund::Result readFileToBuffer(const char* path, std::uint8_t** bytes, std::uint32_t* size);

} // namespace dwen
