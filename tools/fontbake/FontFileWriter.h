#pragma once

#include <cstdint>
#include <vector>

namespace fontbake {

using Bytes = std::vector<std::uint8_t>;

struct CharRecord {
    std::uint32_t id = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t xOffset = 0;
    std::int16_t yOffset = 0;
    std::int16_t xAdvance = 0;
};

struct KerningRecord {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::int16_t amount = 0;
};

// Writes a bitmap-font description (magic "BMF", a version byte, then typed blocks of u8 type, u32
// length, content; little-endian) block by block. Tests use it to make fonts with any fault in them.
class DescriptionWriter {
public:
    explicit DescriptionWriter(std::uint8_t version = 3);

    // A block of any type and content.
    void block(std::uint8_t type, const Bytes& content);
    // Type 2: line height, base, scale width and height, page count, then the four packing and channel bytes.
    void common(std::uint16_t lineHeight, std::uint16_t base, std::uint16_t pages = 1);
    // Type 4, 20 bytes a record (page and channel 0).
    void chars(const std::vector<CharRecord>& records);
    // Type 5, 10 bytes a record.
    void kerning(const std::vector<KerningRecord>& records);
    // Raw bytes after the blocks (for faults).
    void append(const Bytes& bytes);

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// The engine's font file: byte 0 (unused), u32 description length, u32 page length, description, page.
Bytes fontFile(const Bytes& description, const Bytes& pagePng);

// A PNG of premultiplied white: R = G = B = A = coverage, one byte per pixel of coverage in.
Bytes whitePng(const std::vector<std::uint8_t>& coverage, int width, int height);

} // namespace fontbake
