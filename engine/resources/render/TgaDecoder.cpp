/*
 * Decodes uncompressed and run-length TGA true-colour images of 24 or 32 bits into top-down RGB or
 * RGBA pixels. decodeTga checks the header and sizes, allocates the output, converts raw pixels or
 * lets DecodeRunLength expand packets, flips bottom-up images with FlipRows, and only then hands
 * the buffer to the texture. Every refusal comes before the texture is touched, and a failed
 * run-length decode frees its buffer, so a failure leaves the texture's pixels, size and format as
 * they were.
 */
#include "engine/resources/render/Texture.h"

#include "base/Allocator.h"

#include <cstring>
#include <utility>

namespace dwen::gfx {

namespace {

constexpr std::size_t kTgaHeaderSize = 18;
constexpr std::uint8_t kTypeTrueColor = 2;
constexpr std::uint8_t kTypeGrey = 3;
constexpr std::uint8_t kTypeTrueColorRle = 10;
constexpr std::uint8_t kTypeGreyRle = 11;

std::uint16_t ReadU16(const std::uint8_t* bytes) {
    // Little-endian: bytes 0x00 0x01 give 256.
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Source B, G, R (, A) to R, G, B (, A).
void ConvertPixel(const std::uint8_t* source, std::uint8_t* target, std::size_t bytesPerPixel) {
    target[0] = source[2];
    target[1] = source[1];
    target[2] = source[0];
    if (bytesPerPixel == 4) {
        target[3] = source[3];
    }
}

// Fills out with pixelCount pixels from the run-length packets in [data, end); false when a packet needs
// bytes past the end or writes past the last pixel.
bool DecodeRunLength(const std::uint8_t* data, const std::uint8_t* end, std::uint8_t* out,
                     std::size_t pixelCount, std::size_t bytesPerPixel) {
    std::size_t written = 0;
    while (written < pixelCount) {
        if (data >= end) {
            return false;
        }
        const std::uint8_t header = *data++;
        // The low seven bits hold count minus one, so 0x82 means 3 pixels and 0x00 means 1; the
        // high bit chooses one repeated pixel over count literal pixels.
        const std::size_t count = static_cast<std::size_t>(header & 0x7F) + 1;
        // Compared against the pixels still to write, so a packet can never write past out.
        if (count > pixelCount - written) {
            return false;
        }
        const bool repeated = (header & 0x80) != 0;
        const std::size_t sourceBytes = repeated ? bytesPerPixel : count * bytesPerPixel;
        // A repeat packet needs one pixel of source, a raw packet count pixels: 0x01 at 24 bits
        // needs 6 bytes.
        if (static_cast<std::size_t>(end - data) < sourceBytes) {
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            ConvertPixel(repeated ? data : data + i * bytesPerPixel, out + (written + i) * bytesPerPixel,
                         bytesPerPixel);
        }
        data += sourceBytes;
        written += count;
    }
    return true;
}

void FlipRows(std::uint8_t* pixels, std::size_t rowBytes, std::size_t height) {
    for (std::size_t row = 0; row < height / 2; ++row) {
        std::uint8_t* top = pixels + row * rowBytes;
        std::uint8_t* bottom = pixels + (height - 1 - row) * rowBytes;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            std::swap(top[i], bottom[i]);
        }
    }
}

} // namespace

zund::Result decodeTga(Texture& texture, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes == nullptr || size < kTgaHeaderSize) {
        return kResultUnsupported;
    }
    const std::uint8_t idLength = bytes[0];
    const std::uint8_t type = bytes[2];
    // Read as signed, so bytes 0xFF 0xFF mean -1 and the rows are left in file order.
    const auto yOrigin = static_cast<std::int16_t>(ReadU16(bytes + 10));
    const std::uint16_t width = ReadU16(bytes + 12);
    const std::uint16_t height = ReadU16(bytes + 14);
    const std::uint8_t depth = bytes[16];
    const bool runLength = type == kTypeTrueColorRle || type == kTypeGreyRle;
    if (type != kTypeTrueColor && type != kTypeGrey && !runLength) {
        return kResultUnsupported;
    }
    // Grey images would need a one-byte pixel format, and GL ES 2.0 uploads none of ours.
    if (type == kTypeGrey || type == kTypeGreyRle || (depth != 24 && depth != 32)) {
        return kResultUnsupported;
    }
    if (width == 0 || height == 0 || width > kLargestDecodedSide || height > kLargestDecodedSide) {
        return kResultUnsupported;
    }
    // Depth is 24 or 32 here, so 3 or 4 bytes per pixel.
    const std::size_t bytesPerPixel = depth / 8;
    const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
    const std::size_t outputBytes = pixelCount * bytesPerPixel;
    const std::size_t pixelStart = kTgaHeaderSize + idLength;
    // Raw data must hold every pixel after the header and image id; run-length data is checked
    // packet by packet instead.
    if (pixelStart > size || (!runLength && size - pixelStart < outputBytes)) {
        return kResultUnsupported;
    }
    auto* pixels = static_cast<std::uint8_t*>(zund::Allocator::Allocate(
        zund::GlobalOrDefaultAllocator(), static_cast<std::uint32_t>(outputBytes), 16, 0));
    if (pixels == nullptr) {
        return zund::kResultOutOfMemory;
    }
    const std::uint8_t* source = bytes + pixelStart;
    if (runLength) {
        if (!DecodeRunLength(source, bytes + size, pixels, pixelCount, bytesPerPixel)) {
            zund::Allocator::Free(zund::GlobalOrDefaultAllocator(), pixels);
            return kResultUnsupported;
        }
    } else {
        for (std::size_t i = 0; i < pixelCount; ++i) {
            ConvertPixel(source + i * bytesPerPixel, pixels + i * bytesPerPixel, bytesPerPixel);
        }
    }
    // Files are bottom-up unless the y-origin is negative.
    if (yOrigin >= 0) {
        // A row is width times bytes per pixel, e.g. 12 bytes for a 4-pixel RGB row.
        FlipRows(pixels, static_cast<std::size_t>(width) * bytesPerPixel, height);
    }
    texture.adoptPixels(pixels);
    texture.width = width;
    texture.height = height;
    texture.format = depth == 32 ? kPixelFormatR8G8B8A8 : kPixelFormatR8G8B8;
    return zund::kResultSuccess;
}

} // namespace dwen::gfx
