/*
 * Turns glyph metrics and a coverage page into the engine's font file. DescriptionWriter starts
 * from a four-byte header, and each call appends one block, so the call order is the block order
 * in the output. fontFile puts a nine-byte header of lengths in front of the description bytes and
 * the PNG page. whitePng spreads coverage into four equal channels and encodes them through
 * stb_image_write into memory. All multi-byte numbers go out least significant byte first.
 */
#include "tools/fontbake/FontFileWriter.h"

#include <stb_image_write.h>

namespace fontbake {

namespace {

// Low byte first, so 0x1234 becomes 34 12.
void put16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The write callback for stbi_write_png_to_func. Each call appends its bytes to the Bytes named by
// context.
void appendToBytes(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

DescriptionWriter::DescriptionWriter(std::uint8_t version) : bytes_{'B', 'M', 'F', version} {}

// A block takes one type byte, a 4-byte length, then the content, so 15 bytes of content add 20
// bytes.
void DescriptionWriter::block(std::uint8_t type, const Bytes& content) {
    bytes_.push_back(type);
    put32(bytes_, static_cast<std::uint32_t>(content.size()));
    bytes_.insert(bytes_.end(), content.begin(), content.end());
}

// The content is five 16-bit fields and five zero bytes, 15 bytes in all, with the scale width and
// height written as 0.
void DescriptionWriter::common(std::uint16_t lineHeight, std::uint16_t base, std::uint16_t pages) {
    Bytes content;
    put16(content, lineHeight);
    put16(content, base);
    put16(content, 0);
    put16(content, 0);
    put16(content, pages);
    content.insert(content.end(), {0, 0, 0, 0, 0});
    block(2, content);
}

// Each record takes 20 bytes: a 4-byte id, seven 16-bit fields and two zero bytes. The signed
// fields keep their two's-complement bits, so an xOffset of -1 is written FF FF.
void DescriptionWriter::chars(const std::vector<CharRecord>& records) {
    Bytes content;
    for (const CharRecord& record : records) {
        put32(content, record.id);
        put16(content, record.x);
        put16(content, record.y);
        put16(content, record.width);
        put16(content, record.height);
        put16(content, static_cast<std::uint16_t>(record.xOffset));
        put16(content, static_cast<std::uint16_t>(record.yOffset));
        put16(content, static_cast<std::uint16_t>(record.xAdvance));
        content.push_back(0);
        content.push_back(0);
    }
    block(4, content);
}

// Each record takes 4 + 4 + 2 = 10 bytes.
void DescriptionWriter::kerning(const std::vector<KerningRecord>& records) {
    Bytes content;
    for (const KerningRecord& record : records) {
        put32(content, record.first);
        put32(content, record.second);
        put16(content, static_cast<std::uint16_t>(record.amount));
    }
    block(5, content);
}

void DescriptionWriter::append(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

Bytes fontFile(const Bytes& description, const Bytes& pagePng) {
    // Starts with a single zero byte. A 300-byte description and a 1000-byte page then give a file
    // of 9 + 300 + 1000 = 1309 bytes.
    Bytes file{0};
    put32(file, static_cast<std::uint32_t>(description.size()));
    put32(file, static_cast<std::uint32_t>(pagePng.size()));
    file.insert(file.end(), description.begin(), description.end());
    file.insert(file.end(), pagePng.begin(), pagePng.end());
    return file;
}

Bytes whitePng(const std::vector<std::uint8_t>& coverage, int width, int height) {
    std::vector<std::uint8_t> rgba(coverage.size() * 4);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        // A coverage of 128 becomes the pixel (128, 128, 128, 128).
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4 + 3] = coverage[i];
    }
    Bytes png;
    stbi_write_png_to_func(appendToBytes, &png, width, height, 4, rgba.data(), width * 4);
    return png;
}

} // namespace fontbake
