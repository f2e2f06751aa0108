#pragma once
// The hostile .vxrom images of the ROM-image seed corpus, with the status and refusal each must
// get: every container offset and header field set to boundary values, sections past the end,
// short files, and valid containers at the edges of the per-title tables.

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "emulator/shell/tools/VxromWriter.h"

namespace fuzz {

inline constexpr int32_t kAnyStatus = -1000;

struct HostileImage {
    std::string name;            // file name in the corpus
    std::vector<uint8_t> bytes;
    int32_t status;              // of the start-up check, then of KMRDEmu::Load; kAnyStatus: only no crash
    std::string refusal;         // Load's refused section; empty when Load runs or is not reached
};

inline std::vector<HostileImage> hostileImages(const std::vector<uint8_t>& rom) {
    std::vector<HostileImage> out;
    const auto hex = [](uint32_t v) {
        char text[12];
        std::snprintf(text, sizeof text, "%x", v);
        return std::string(text);
    };
    const std::vector<uint8_t> base = buildVxrom(rom, VxromLayout{});
    const uint32_t length = uint32_t(base.size());
    const std::vector<uint32_t> boundaries = {0, 1, length, length - 1, 0x7FFFFFFF, 0xFFFFFFFF};

    // Short files: 0 and 1 byte fail the 00 01 check; 2 and 3 bytes pass it and miss the section table.
    out.push_back({"short-0", {}, 15, ""});
    out.push_back({"short-1", {0x00}, 15, ""});
    out.push_back({"short-2", {0x00, 0x01}, 15, "section table"});
    out.push_back({"short-3", {0x00, 0x01, 0x00}, 15, "section table"});

    // Container offsets. Offset 24 (DMA field) and 28 are not read for an ordinary title.
    struct Field { uint32_t at; const char* section; uint32_t size; };
    for (const Field field : {Field{8, "ROM data", uint32_t(rom.size())}, Field{20, "header block", 19}}) {
        for (uint32_t value : boundaries) {
            std::vector<uint8_t> image = base;
            putLittleEndian(image, field.at, value, 4);
            const bool fits = value != 0 && uint64_t(value) + field.size <= length;
            // A header block moved inside the file reads other bytes as its fields: any outcome but a crash.
            const int32_t status = !fits ? 15 : field.at == 20 ? kAnyStatus : 0;
            out.push_back({"offset" + std::to_string(field.at) + "-" + hex(value), image, status,
                           fits ? "" : field.section});
        }
    }
    // PCM offsets with a non-empty section size: only an offset that leaves the bytes inside passes.
    for (const Field field : {Field{12, "PCM data", 32}, Field{16, "PCM table", 32}}) {
        for (uint32_t value : boundaries) {
            std::vector<uint8_t> image = base;
            putLittleEndian(image, field.at, value, 4);
            putLittleEndian(image, kVxromHeaderOffset + (field.at == 12 ? 5 : 9), 32, 4);
            const bool fits = value >= 1 && uint64_t(value) + 32 <= length;
            out.push_back({"offset" + std::to_string(field.at) + "-" + hex(value), image, fits ? 0 : 15,
                           fits ? "" : field.section});
        }
    }
    // Header sizes: ROM size against the file.
    for (uint32_t value : boundaries) {
        std::vector<uint8_t> image = base;
        putLittleEndian(image, kVxromHeaderOffset + 1, value, 4);
        const bool fits = uint64_t(value) + kVxromRomOffset <= length;
        out.push_back({"romsize-" + hex(value), image, fits ? 0 : 15, fits ? "" : "ROM data"});
    }
    for (uint32_t at : {5u, 9u}) {
        for (uint32_t value : {length, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            std::vector<uint8_t> image = base;
            putLittleEndian(image, kVxromHeaderOffset + at, value, 4);
            // Offset 0 with a non-zero size is refused before the range.
            out.push_back({"pcmsize" + std::to_string(at) + "-" + hex(value), image, 15,
                           at == 5 ? "PCM data" : "PCM table"});
        }
    }
    // The header block in the last 18 bytes: one byte short.
    {
        std::vector<uint8_t> image = base;
        putLittleEndian(image, 20, length - 18, 4);
        out.push_back({"header-last-18", image, 15, "header block"});
    }
    // Titles that stream from the DMA data block: field missing, field past the end, block past the end.
    for (uint16_t title : {uint16_t(4319), uint16_t(4671)}) {
        VxromLayout layout;
        layout.titleNumber = title;
        out.push_back({"dma-" + std::to_string(title) + "-nofield", buildVxrom(rom, layout), 15, "DMA data field"});
        layout.dmaField = true;
        std::vector<uint8_t> image = buildVxrom(rom, layout);
        const uint32_t size = uint32_t(image.size());
        out.push_back({"dma-" + std::to_string(title) + "-good", image, 0, ""});
        std::vector<uint8_t> fieldPast = image;
        putLittleEndian(fieldPast, 24, size - 3, 4);
        out.push_back({"dma-" + std::to_string(title) + "-field-past", fieldPast, 15, "DMA data field"});
        for (uint32_t value : {size, 0xFFFFFFFFu}) {
            std::vector<uint8_t> blockPast = image;
            putLittleEndian(blockPast, size - 4, value, 4);
            out.push_back({"dma-" + std::to_string(title) + "-block-" + hex(value), blockPast, 15, "DMA data block"});
        }
    }
    // Valid containers at the edges of the per-title tables, chip kinds and mapping kinds.
    for (uint16_t title : {4096, 4097, 4427, 4428, 4252, 4253, 4254, 4255, 4256, 4257, 4258, 4259, 4260, 4667, 4668,
                           4669, 4670, 4672, 4673, 4674, 4675, 4676, 4677}) {
        VxromLayout layout;
        layout.titleNumber = title;
        out.push_back({"title-" + std::to_string(title), buildVxrom(rom, layout), 0, ""});
    }
    for (int chip = 0; chip <= 14; ++chip) {
        VxromLayout layout;
        layout.chipKind = uint8_t(chip == 14 ? 255 : chip);
        out.push_back({"chip-" + std::to_string(layout.chipKind), buildVxrom(rom, layout), 0, ""});
    }
    for (uint8_t mapping : {0, 20, 21, 25, 255}) {
        VxromLayout layout;
        layout.mappingKind = mapping;
        out.push_back({"mapping-" + std::to_string(mapping), buildVxrom(rom, layout), 0, ""});
    }
    // Valid containers around random ROM bytes (fixed seeds), in both common mappings.
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        std::vector<uint8_t> bytes(size_t(32768) << (seed % 2), 0);
        for (uint8_t& b : bytes) b = uint8_t(random());
        VxromLayout layout;
        layout.mappingKind = seed <= 2 ? 20 : 21;
        out.push_back({"random-rom-" + std::to_string(seed), buildVxrom(bytes, layout), 0, ""});
    }
    return out;
}

} // namespace fuzz
