/*
 * Reads little-endian colour words from RomPatches::image into a fixed buffer of kMostColours
 * entries, replaces each with the result of a rule from ColourRules, and writes them back through
 * WriteUnverified. readColours rejects a count above kMostColours or a region past the image by
 * calling AbortPatch, and the caller then returns without writing. The write is range-checked
 * separately by WriteUnverified, which is what guards blendColourRows' destination row.
 */
#include "emulator/titles/rompatches/ColourPatches.h"

#include <array>

#include "emulator/titles/rompatches/ColourRules.h"
#include "emulator/titles/rompatches/RomPatches.h"

namespace KMRD {

namespace {

using Colours = std::array<uint16_t, kMostColours>;

bool readColours(RomPatches& patches, uint32_t offset, uint32_t count, Colours& colours) {
    // The sum is taken in 64 bits so it cannot wrap: offset 0xFFFFFFFE with count 2 gives
    // 0x100000002, past the image, rather than 2.
    if (count > kMostColours || uint64_t(offset) + 2 * uint64_t(count) > patches.image.size()) {
        patches.AbortPatch();
        return false;
    }
    // Low byte first: the bytes 0x34, 0x12 give 0x1234.
    for (uint32_t i = 0; i < count; ++i)
        colours[i] = uint16_t(patches.image[offset + 2 * i] | patches.image[offset + 2 * i + 1] << 8);
    return true;
}

void writeColours(RomPatches& patches, uint32_t offset, uint32_t count, const Colours& colours) {
    // Only the first 2 × count bytes are filled and written; count was already capped at
    // kMostColours by the read.
    std::array<uint8_t, 2 * kMostColours> bytes;
    for (uint32_t i = 0; i < count; ++i) {
        bytes[2 * i] = uint8_t(colours[i]);
        bytes[2 * i + 1] = uint8_t(colours[i] >> 8);
    }
    patches.WriteUnverified(offset, bytes.data(), 2 * count);
}

}  // namespace

void transformColours(RomPatches& patches, uint32_t offset, uint32_t count, uint16_t (*rule)(uint16_t)) {
    Colours colours;
    if (!readColours(patches, offset, count, colours)) return;
    for (uint32_t i = 0; i < count; ++i) colours[i] = rule(colours[i]);
    writeColours(patches, offset, count, colours);
}

void retintColours(RomPatches& patches, uint32_t offset, std::span<const uint8_t> levels) {
    const auto count = uint32_t(levels.size());
    Colours colours;
    if (!readColours(patches, offset, count, colours)) return;
    for (uint32_t i = 0; i < count; ++i) colours[i] = luminanceRetint(colours[i], levels[i]);
    writeColours(patches, offset, count, colours);
}

void blendColourRows(RomPatches& patches, uint32_t first, uint32_t second, uint32_t into, uint32_t count) {
    Colours a, b;
    // Short-circuit: if the first read fails the second row is not read, so AbortPatch is called
    // only once.
    if (!readColours(patches, first, count, a) || !readColours(patches, second, count, b)) return;
    // The blend is built in `a` and written to `into`, which may be either source row or a third
    // row.
    for (uint32_t i = 0; i < count; ++i) a[i] = halfwayBlend(a[i], b[i]);
    writeColours(patches, into, count, a);
}

}  // namespace KMRD
