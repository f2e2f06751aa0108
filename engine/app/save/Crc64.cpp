#include "engine/app/save/Crc64.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace dwen {

namespace {

constexpr std::uint64_t kPolynomial = 0xD800000000000000ull;

using Tables = std::array<std::array<std::uint64_t, 256>, 8>;

// Table 0 is the byte-at-a-time table; table k advances a byte through k more zero bytes, so eight bytes
// can be folded in at once. Built at compile time: complete before the save thread or the main thread
// first reads it.
constexpr Tables makeTables() {
    Tables tables{};
    for (std::uint64_t i = 0; i < 256; ++i) {
        std::uint64_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) != 0 ? (value >> 1) ^ kPolynomial : value >> 1;
        }
        tables[0][i] = value;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint64_t previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr Tables kTables = makeTables();

std::uint64_t loadLittleEndian(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

} // namespace

std::uint64_t crc64(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint64_t crc = 0;
    // Eight bytes per step must equal eight steps of the byte loop below (checked against it in the tests).
    for (; size >= 8; size -= 8, bytes += 8) {
        crc ^= loadLittleEndian(bytes);
        crc = kTables[7][crc & 0xFF] ^ kTables[6][crc >> 8 & 0xFF] ^ kTables[5][crc >> 16 & 0xFF] ^
              kTables[4][crc >> 24 & 0xFF] ^ kTables[3][crc >> 32 & 0xFF] ^ kTables[2][crc >> 40 & 0xFF] ^
              kTables[1][crc >> 48 & 0xFF] ^ kTables[0][crc >> 56];
    }
    for (; size > 0; --size, ++bytes) {
        crc = kTables[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

void formatCrc64(std::uint64_t crc, char (&text)[17]) {
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(crc));
}

} // namespace dwen
