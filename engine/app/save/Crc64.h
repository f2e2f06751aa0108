#pragma once

#include <cstddef>
#include <cstdint>

namespace dwen {

// CRC-64 with the reflected ISO polynomial 0xD800000000000000, initial value 0 and no final XOR: the
// checksum beside every save's data, the save file-name hash and Lua's CRC64.hash. An empty range gives 0.
std::uint64_t crc64(const void* data, std::size_t size);

// Its 16 upper-case hexadecimal digits ("%016llX"), zero-terminated.
void formatCrc64(std::uint64_t crc, char (&text)[17]);

} // namespace dwen
