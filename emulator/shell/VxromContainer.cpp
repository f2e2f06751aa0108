/*
 * Parses a .vxrom image in place: readVxromContainer reads 4-byte little-endian section offsets
 * from the table at the start of the image. It checks each section's offset and size against the
 * file length through within before filling a local VxromContainer whose pointers point into the
 * caller's image. The caller's container is written only on success, so after a refusal it keeps
 * its earlier contents. Nothing is copied, so the image must outlive the container.
 */
#include "emulator/shell/VxromContainer.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr int32_t kVxromStatusBadImage = 15;

// [offset, offset + size) lies inside a file of `length` bytes.
bool within(uint64_t offset, uint64_t size, uint32_t length) {
    // offset <= length is tested first so length - offset cannot wrap. With length 100, offset 90
    // and size 10 pass, size 11 does not.
    return offset <= length && size <= length - offset;
}

} // namespace

uint32_t readLittleEndian(const uint8_t* bytes, int n) {
    uint32_t value = 0;
    // Builds from the highest byte down: bytes 34 12 with n = 2 give 0x1234.
    for (int i = n - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

const uint8_t* vxromSection(const uint8_t* image, uint32_t offset) {
    const uint32_t value = readLittleEndian(image + offset, 4);
    // A stored 0 means the section is absent.
    return value == 0 ? nullptr : image + value;
}

bool usesDmaDataBlock(uint16_t title) {
    return title == 4319 || title == 4320 || title == 4405 || title == 4671;
}

int32_t readVxromContainer(const uint8_t* image, uint32_t length, VxromContainer& container, std::string& refusal,
                           std::string* detail) {
    // Records the section's name, fills the optional detail text and returns status 15 for every
    // refusal.
    const auto refuse = [&](const char* section, uint64_t offset, uint64_t size) {
        refusal = section;
        if (detail != nullptr) {
            char text[160];
            std::snprintf(text, sizeof text, "%s at 0x%" PRIX64 ", %" PRIu64 " bytes, outside the %" PRIu32 "-byte image",
                          section, offset, size, length);
            *detail = text;
        }
        return kVxromStatusBadImage;
    };
    // The 44-byte fixed part covers every table offset read below, the last being the 4 bytes at
    // 28.
    if (length < VxromContainer::kFixedPartBytes) return refuse("section table", 0, VxromContainer::kFixedPartBytes);
    const uint32_t headerOffset = readLittleEndian(image + 20, 4);
    // The header is read before the ROM check because the ROM size comes from it.
    if (headerOffset == 0 || !within(headerOffset, VxromContainer::kHeaderBlockBytes, length))
        return refuse("header block", headerOffset, VxromContainer::kHeaderBlockBytes);

    VxromContainer c;
    c.image = image;
    c.header = image + headerOffset;
    c.headerByte0 = c.header[0];
    c.romSize = readLittleEndian(c.header + 1, 4);
    c.pcmDataSize = readLittleEndian(c.header + 5, 4);
    c.pcmTableSize = readLittleEndian(c.header + 9, 4);
    c.titleNumber = uint16_t(readLittleEndian(c.header + 13, 2));
    c.playerCount = c.header[15];
    c.headerByte16 = c.header[16];
    c.mappingKind = c.header[17];
    c.chipKind = c.header[18];

    const uint32_t romOffset = readLittleEndian(image + 8, 4);
    if (romOffset == 0 || !within(romOffset, c.romSize, length)) return refuse("ROM data", romOffset, c.romSize);
    c.romData = image + romOffset;
    const uint32_t pcmOffset = readLittleEndian(image + 12, 4);
    // Offset 0 is allowed only with size 0; within(0, 0, length) then passes and pcmData stays
    // null.
    if ((pcmOffset == 0 && c.pcmDataSize != 0) || !within(pcmOffset, c.pcmDataSize, length)) return refuse("PCM data", pcmOffset, c.pcmDataSize);
    c.pcmData = vxromSection(image, 12);
    const uint32_t tableOffset = readLittleEndian(image + 16, 4);
    if ((tableOffset == 0 && c.pcmTableSize != 0) || !within(tableOffset, c.pcmTableSize, length))
        return refuse("PCM table", tableOffset, c.pcmTableSize);
    c.pcmTable = vxromSection(image, 16);
    c.dmaField = vxromSection(image, 24);
    c.section28 = vxromSection(image, 28);

    if (usesDmaDataBlock(c.titleNumber)) {
        const uint32_t fieldOffset = readLittleEndian(image + 24, 4);
        // The field needs 4 bytes for the block's offset; the block itself only needs its first
        // byte inside the file and runs to the end of the image.
        if (fieldOffset == 0 || !within(fieldOffset, 4, length)) return refuse("DMA data field", fieldOffset, 4);
        const uint32_t blockOffset = readLittleEndian(c.dmaField, 4);
        if (blockOffset >= length) return refuse("DMA data block", blockOffset, 1);
        c.dmaBlock = image + blockOffset;
        c.dmaBlockSize = length - blockOffset;
    }
    // The only write to the caller's container.
    container = c;
    return 0;
}
