#include "engine/app/save/Crc64.h"

#include <array>
#include <cstdio>

namespace dwen {

namespace {

constexpr std::uint64_t kPolynomial = 0xD800000000000000ull;

// Built at compile time, so it is complete before the save thread or the main thread first reads it.
constexpr std::array<std::uint64_t, 256> makeTable() {
    std::array<std::uint64_t, 256> table{};
    for (std::uint64_t i = 0; i < 256; ++i) {
        std::uint64_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) != 0 ? (value >> 1) ^ kPolynomial : value >> 1;
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint64_t, 256> kTable = makeTable();

} // namespace

std::uint64_t crc64(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint64_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc = kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

void formatCrc64(std::uint64_t crc, char (&text)[17]) {
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(crc));
}

} // namespace dwen
