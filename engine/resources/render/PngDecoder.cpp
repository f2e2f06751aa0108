/*
 * Decodes a PNG held in memory through libpng's simplified png_image API into a newly allocated
 * 8-bit RGBA buffer, then hands the buffer, size and format to the texture. Each failure path
 * frees the png_image and any buffer before returning. The texture is changed only on success.
 */
#include "engine/resources/render/Texture.h"

#include "base/Allocator.h"

#include <png.h>

#include <cstring>

namespace dwen::gfx {

zund::Result decodePng(Texture& texture, const void* data, std::size_t size) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, data, size) == 0) {
        png_image_free(&image);
        return kResultImageDecodeFailure;
    }
    // Zero or oversized sides are refused before anything is allocated, which bounds the byte
    // count computed below.
    if (image.width == 0 || image.height == 0 || image.width > kLargestDecodedSide ||
        image.height > kLargestDecodedSide) {
        png_image_free(&image);
        return kResultImageDecodeFailure;
    }
    // Asks libpng to convert whatever the file holds to four 8-bit channels, matching the format
    // stored in the texture below.
    image.format = PNG_FORMAT_RGBA;
    // At most 16384 x 16384 x 4 bytes: fits the allocator's 32-bit size.
    const std::uint64_t bytes = static_cast<std::uint64_t>(image.width) * image.height * 4;
    auto* pixels = static_cast<std::uint8_t*>(zund::Allocator::Allocate(
        zund::GlobalOrDefaultAllocator(), static_cast<std::uint32_t>(bytes), 16, 0));
    if (pixels == nullptr) {
        png_image_free(&image);
        return zund::kResultOutOfMemory;
    }
    // Row stride 0 lets libpng use the packed stride, width * 4 here. Background and colormap are
    // null because RGBA output needs neither.
    if (png_image_finish_read(&image, nullptr, pixels, 0, nullptr) == 0) {
        zund::Allocator::Free(zund::GlobalOrDefaultAllocator(), pixels);
        png_image_free(&image);
        return kResultImageDecodeFailure;
    }
    texture.adoptPixels(pixels);
    texture.width = static_cast<std::int32_t>(image.width);
    texture.height = static_cast<std::int32_t>(image.height);
    texture.format = kPixelFormatR8G8B8A8;
    return zund::kResultSuccess;
}

} // namespace dwen::gfx
