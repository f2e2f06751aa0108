#include "platform/audio/OggFormat.h"

#include <cstring>
#include <vector>

namespace platform::audio {

namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::uint8_t kEndOfStream = 0x04;
// The largest page: the header, 255 lacing values and 255 segments of 255 bytes.
constexpr std::size_t kLargestPage = kPageHeader + 255 + 255 * 255;

} // namespace

bool StartsAsOgg(ByteReader& reader) {
    char magic[4];
    return reader.read(0, magic, 4) && std::memcmp(magic, "OggS", 4) == 0;
}

bool OggEndsCleanly(ByteReader& reader) {
    const std::uint64_t size = reader.size();
    const std::size_t tailSize = size < kLargestPage ? static_cast<std::size_t>(size) : kLargestPage;
    if (tailSize < kPageHeader) {
        return false;
    }
    std::vector<std::uint8_t> tail(tailSize);
    if (!reader.read(size - tailSize, tail.data(), tailSize)) {
        return false;
    }
    // The last page is the one that starts with the capture pattern and whose length reaches the end.
    for (std::size_t start = tailSize - kPageHeader + 1; start-- > 0;) {
        const std::uint8_t* page = tail.data() + start;
        if (std::memcmp(page, "OggS", 4) != 0) {
            continue;
        }
        const std::size_t segments = page[26];
        if (start + kPageHeader + segments > tailSize) {
            continue;
        }
        std::size_t length = kPageHeader + segments;
        for (std::size_t i = 0; i < segments; ++i) {
            length += page[kPageHeader + i];
        }
        if (start + length == tailSize) {
            return (page[5] & kEndOfStream) != 0;
        }
    }
    return false;
}

} // namespace platform::audio
