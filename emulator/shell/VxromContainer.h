#pragma once
// The .vxrom container: section offsets at the start of the image, a 19-byte header block, the
// cartridge ROM, PCM sample data and table, and for a few titles a DMA data block. Every section is
// checked against the file length before anything uses it.

#include <cstdint>
#include <string>

// The n-byte little-endian number at bytes (n = 1, 2 or 4).
uint32_t readLittleEndian(const uint8_t* bytes, int n);
// The section whose 32-bit offset is stored at image + offset: null for 0, else image + value.
const uint8_t* vxromSection(const uint8_t* image, uint32_t offset);

struct VxromContainer {
    static constexpr uint32_t kFixedPartBytes = 44;
    static constexpr uint32_t kHeaderBlockBytes = 19;

    const uint8_t* image = nullptr;
    const uint8_t* header = nullptr;      // offset 20
    const uint8_t* dmaField = nullptr;    // offset 24: holds the DMA data block's offset
    const uint8_t* section28 = nullptr;   // offset 28: not read
    const uint8_t* romData = nullptr;     // offset 8
    const uint8_t* pcmData = nullptr;     // offset 12
    const uint8_t* pcmTable = nullptr;    // offset 16
    uint8_t headerByte0 = 0;
    uint32_t romSize = 0;
    uint32_t pcmDataSize = 0;
    uint32_t pcmTableSize = 0;            // 6-byte entries
    uint16_t titleNumber = 0;
    uint16_t playerCount = 0;
    uint8_t headerByte16 = 0;
    uint8_t mappingKind = 0;
    uint8_t chipKind = 0;
    const uint8_t* dmaBlock = nullptr;    // only for the titles that stream from it
    uint32_t dmaBlockSize = 0;            // bytes from the block to the end of the image
};

// True for the titles whose general DMA reads the image's DMA data block.
bool usesDmaDataBlock(uint16_t title);

// Reads and checks the container of a file of `length` bytes. 0, or 15 with `refusal` naming the
// section that does not fit in the file; `detail`, when given, gets the section with its offset and size.
int32_t readVxromContainer(const uint8_t* image, uint32_t length, VxromContainer& container, std::string& refusal,
                           std::string* detail = nullptr);
