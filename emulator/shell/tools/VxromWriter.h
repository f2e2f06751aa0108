#pragma once
// Builds .vxrom images around a ROM for tests and for the mkvxrom tool: the 44-byte section table,
// the 19-byte header block, the ROM, the PCM sections and, when asked, the DMA data field.

#include <cstdint>
#include <vector>

struct VxromLayout {
    uint16_t titleNumber = 4000;
    uint8_t chipKind = 0;
    uint8_t mappingKind = 20;
    uint8_t playerCount = 2;
    std::vector<uint8_t> pcmData;
    std::vector<uint8_t> pcmTable;
    bool dmaField = false;         // write the field at container offset 24
    uint32_t dmaBlockInRom = 0;    // the block's offset inside the ROM data
};

// Offsets inside the built image.
inline constexpr uint32_t kVxromHeaderOffset = 44;
inline constexpr uint32_t kVxromRomOffset = 64;

inline void putLittleEndian(std::vector<uint8_t>& image, uint32_t offset, uint32_t value, int n) {
    for (int i = 0; i < n; ++i) image[offset + uint32_t(i)] = uint8_t(value >> (8 * i));
}

inline std::vector<uint8_t> buildVxrom(const std::vector<uint8_t>& rom, const VxromLayout& layout) {
    std::vector<uint8_t> image(kVxromRomOffset, 0);
    image[0] = 0x00;
    image[1] = 0x01;
    putLittleEndian(image, 20, kVxromHeaderOffset, 4);
    const uint32_t h = kVxromHeaderOffset;
    putLittleEndian(image, h + 1, uint32_t(rom.size()), 4);
    putLittleEndian(image, h + 5, uint32_t(layout.pcmData.size()), 4);
    putLittleEndian(image, h + 9, uint32_t(layout.pcmTable.size()), 4);
    putLittleEndian(image, h + 13, layout.titleNumber, 2);
    image[h + 15] = layout.playerCount;
    image[h + 17] = layout.mappingKind;
    image[h + 18] = layout.chipKind;
    putLittleEndian(image, 8, kVxromRomOffset, 4);
    image.insert(image.end(), rom.begin(), rom.end());
    if (!layout.pcmData.empty()) {
        putLittleEndian(image, 12, uint32_t(image.size()), 4);
        image.insert(image.end(), layout.pcmData.begin(), layout.pcmData.end());
    }
    if (!layout.pcmTable.empty()) {
        putLittleEndian(image, 16, uint32_t(image.size()), 4);
        image.insert(image.end(), layout.pcmTable.begin(), layout.pcmTable.end());
    }
    if (layout.dmaField) {
        putLittleEndian(image, 24, uint32_t(image.size()), 4);
        image.resize(image.size() + 4);
        putLittleEndian(image, uint32_t(image.size() - 4), kVxromRomOffset + layout.dmaBlockInRom, 4);
    }
    return image;
}
