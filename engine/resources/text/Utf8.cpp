#include "engine/resources/text/Utf8.h"

namespace dwen {

std::uint32_t readU32LE(const std::uint8_t*& cursor) {
    const std::uint32_t value = static_cast<std::uint32_t>(cursor[0]) | static_cast<std::uint32_t>(cursor[1]) << 8 |
                                static_cast<std::uint32_t>(cursor[2]) << 16 |
                                static_cast<std::uint32_t>(cursor[3]) << 24;
    cursor += 4;
    return value;
}

namespace {

// Sequence length announced by a lead byte; 1 for ASCII and for bytes that start no sequence.
int sequenceLength(std::uint8_t lead) {
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 1;
}

std::uint32_t combine(const std::uint8_t* bytes, int length) {
    switch (length) {
    case 2:
        return (bytes[0] & 0x1Fu) << 6 | (bytes[1] & 0x3Fu);
    case 3:
        return (bytes[0] & 0x0Fu) << 12 | (bytes[1] & 0x3Fu) << 6 | (bytes[2] & 0x3Fu);
    case 4:
        return (bytes[0] & 0x07u) << 18 | (bytes[1] & 0x3Fu) << 12 | (bytes[2] & 0x3Fu) << 6 | (bytes[3] & 0x3Fu);
    default:
        return bytes[0];
    }
}

} // namespace

std::uint32_t decodeUtf8(const char*& cursor) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(cursor);
    const int length = sequenceLength(bytes[0]);
    // Continuation bytes are looked at one by one, so the terminator stops the look before anything past it.
    for (int i = 1; i < length; ++i) {
        if (bytes[i] == 0) {
            ++cursor;
            return bytes[0];
        }
    }
    cursor += length;
    return combine(bytes, length);
}

std::uint32_t decodeUtf8(const char*& cursor, const char* end) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(cursor);
    const int length = sequenceLength(bytes[0]);
    if (end - cursor < length) {
        ++cursor;
        return bytes[0];
    }
    cursor += length;
    return combine(bytes, length);
}

} // namespace dwen
