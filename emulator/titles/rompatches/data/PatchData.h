#pragma once
// What the data files build their rows from: placeholder tables (deterministic bytes made from a seed,
// so a table of several hundred bytes is one line), row builders over them, and the extent of a list
// of rows for compile-time checks of a layout against the titles' inventory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "emulator/titles/rompatches/PatchOperation.h"

namespace KMRD::titledata {

template <size_t N>
struct Bytes {
    uint8_t bytes[N];
};

template <size_t N>
struct BytePair {
    uint8_t expected[N];
    uint8_t replacement[N];
};

template <size_t N>
struct Scatter {
    uint16_t offsets[N];
    uint8_t expected[N];
    uint8_t replacement[N];
};

// A small xorshift generator; the seed only has to differ from table to table.
class Placeholder {
public:
    constexpr explicit Placeholder(uint32_t seed) : state_(seed * 2654435761u | 1u) {}
    constexpr uint8_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return uint8_t(state_ >> 11);
    }

private:
    uint32_t state_;
};

template <size_t N>
constexpr Bytes<N> placeholderBytes(uint32_t seed) {
    Placeholder source(seed);
    Bytes<N> table{};
    for (uint8_t& byte : table.bytes) byte = source.next();
    return table;
}

// Every replacement byte differs from its expected byte, so each written byte shows in a test.
template <size_t N>
constexpr BytePair<N> placeholderPair(uint32_t seed) {
    Placeholder source(seed);
    BytePair<N> pair{};
    for (size_t i = 0; i < N; ++i) {
        pair.expected[i] = source.next();
        pair.replacement[i] = uint8_t(pair.expected[i] ^ (1 + source.next() % 255));
    }
    return pair;
}

// N bytes `stride` apart.
template <size_t N>
constexpr Scatter<N> placeholderScatter(uint32_t seed, uint16_t stride) {
    const BytePair<N> pair = placeholderPair<N>(seed);
    Scatter<N> scatter{};
    for (size_t i = 0; i < N; ++i) {
        scatter.offsets[i] = uint16_t(i * stride);
        scatter.expected[i] = pair.expected[i];
        scatter.replacement[i] = pair.replacement[i];
    }
    return scatter;
}

// N colour words (bit 15 clear), little-endian.
template <size_t N>
constexpr Bytes<2 * N> placeholderColours(uint32_t seed) {
    Bytes<2 * N> table = placeholderBytes<2 * N>(seed);
    for (size_t i = 1; i < 2 * N; i += 2) table.bytes[i] &= 0x7F;
    return table;
}

template <size_t N>
constexpr void setColour(Bytes<N>& table, size_t index, uint16_t colour) {
    table.bytes[2 * index] = uint8_t(colour);
    table.bytes[2 * index + 1] = uint8_t(colour >> 8);
}

template <size_t N>
constexpr PatchOperation block(uint32_t offset, const BytePair<N>& pair) {
    return patchBlock(offset, pair.expected, pair.replacement);
}
template <size_t N>
constexpr PatchOperation signature(uint32_t offset, const Bytes<N>& table) {
    return requireSignature(offset, table.bytes);
}
template <size_t N>
constexpr PatchOperation unverified(uint32_t offset, const Bytes<N>& table) {
    return writeUnverified(offset, table.bytes);
}
template <size_t N>
constexpr PatchOperation scattered(uint32_t base, const Scatter<N>& scatter) {
    return patchScattered(base, scatter.offsets, scatter.expected, scatter.replacement);
}
constexpr PatchOperation guarded(uint32_t offset, const BytePair<8>& pair) {
    return patchIfSignature(offset, pair.expected, pair.replacement);
}

// What a list of rows covers: rows, bytes (compared or written), the first and the last byte touched.
struct Extent {
    uint32_t rows = 0;
    uint32_t bytes = 0;
    uint32_t first = ~0u;
    uint32_t last = 0;
    friend constexpr bool operator==(const Extent&, const Extent&) = default;
};

constexpr Extent extentOf(std::span<const PatchOperation> operations) {
    Extent extent;
    for (const PatchOperation& op : operations) {
        const bool spread = op.kind == PatchKind::Scattered;
        const uint32_t first = spread ? op.offset + op.offsets[0] : op.offset;
        const uint32_t last = spread ? op.offset + op.offsets[op.length - 1] : op.offset + op.length - 1;
        extent.rows += 1;
        extent.bytes += op.length;
        extent.first = std::min(extent.first, first);
        extent.last = std::max(extent.last, last);
    }
    return extent;
}

}  // namespace KMRD::titledata
