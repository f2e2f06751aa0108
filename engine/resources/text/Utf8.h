#pragma once

#include <cstdint>

namespace dwen {

// Reads four bytes little-endian and advances the cursor past them.
std::uint32_t readU32LE(const std::uint8_t*& cursor);

// Decodes one character of zero-terminated UTF-8 and advances the cursor. Lead bytes 0xxxxxxx, 110xxxxx,
// 1110xxxx and 11110xxx start sequences of 1-4 bytes (continuation marks are not checked); any other
// byte, and a lead byte whose sequence the terminating zero cuts short, is its own value, one byte long.
std::uint32_t decodeUtf8(const char*& cursor);
// The same on a counted text: a sequence that would reach past end is cut the same way.
std::uint32_t decodeUtf8(const char*& cursor, const char* end);

} // namespace dwen
