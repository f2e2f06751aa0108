/*
 * Loads an image resource in stages: metadata first, then decoding, then upload. applyMetaData
 * copies the image metadata, or falls back to defaults from the entry for any other metadata kind.
 * loadFromMemory then dispatches on the file format stored there to a decoder or to a raw-pixel
 * copy into texture_. The metadata therefore has to be applied before loading, since the format,
 * pixel format and dimensions all come from metadata_. finishLoad commits the texture, passing on
 * whether the pixels stay on the CPU. unload releases the texture, and samplePixel reads only
 * while pixels are present.
 */
#include "engine/resources/ImageResource.h"

#include "base/Allocator.h"
#include "engine/resources/render/GlNames.h"

#include <cstring>

namespace dwen {

ImageResource::~ImageResource() {
    // Pixels only: a GL texture outliving unload would need the context, which may be gone.
    texture_.freePixels();
}

void ImageResource::initDefault() {
    // Without an entry, metadata_ is left as it was.
    if (entry() != nullptr) {
        metadata_.initFromEntry(*entry());
    }
}

void ImageResource::applyMetaData(const ResourceMetaData& metadata) {
    const auto* image = dynamic_cast<const ImageResourceMetaData*>(&metadata);
    if (image == nullptr) {
        initDefault();
        return;
    }
    metadata_.kind = image->kind;
    metadata_.fileFormat = image->fileFormat;
    metadata_.pixelFormat = image->pixelFormat;
    metadata_.width = image->width;
    metadata_.height = image->height;
    metadata_.mipmapCount = image->mipmapCount;
    metadata_.keepOnCpuAfterUpload = image->keepOnCpuAfterUpload;
}

zund::Result ImageResource::loadFromMemory(const void* bytes, std::uint32_t size) {
    // WEBP and JPG are recognised but refused. A value outside the enum falls through to invalid
    // argument.
    switch (metadata_.fileFormat) {
    case ImageFileFormat::PNG:
        return gfx::decodePng(texture_, bytes, size);
    case ImageFileFormat::TGA:
        return gfx::decodeTga(texture_, bytes, size);
    case ImageFileFormat::RAW:
        return takeRawPixels(bytes, size);
    case ImageFileFormat::WEBP:
    case ImageFileFormat::JPG:
        return gfx::kResultUnsupported;
    }
    return zund::kResultInvalidArgument;
}

// The loader frees its buffer when loadFromMemory returns: the pixels are copied. Data shorter than the
// metadata's size would make GL read past the buffer, so it is refused.
zund::Result ImageResource::takeRawPixels(const void* bytes, std::uint32_t size) {
    // An unknown pixel format has no bytes-per-pixel, so the size check cannot run and the data is
    // refused.
    const gfx::PixelUpload* row = gfx::findPixelUpload(metadata_.pixelFormat);
    if (row == nullptr || metadata_.width < 0 || metadata_.height < 0) {
        return zund::kResultInvalidArgument;
    }
    // The product is taken in 64 bits: 65536 * 65536 * 4 would wrap in 32 bits and pass the check.
    const std::uint64_t needed = static_cast<std::uint64_t>(metadata_.width) *
                                 static_cast<std::uint64_t>(metadata_.height) * row->bytesPerPixel;
    // Extra bytes beyond width * height * bytesPerPixel are accepted, and the whole buffer is
    // copied.
    if (needed > size) {
        return zund::kResultInvalidArgument;
    }
    auto* pixels =
        static_cast<std::uint8_t*>(zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), size, 16, 0));
    // A zero size may return no buffer. That case is not treated as a failure.
    if (pixels == nullptr && size != 0) {
        return zund::kResultOutOfMemory;
    }
    if (size != 0) {
        std::memcpy(pixels, bytes, size);
    }
    // texture_ takes over the copied buffer. The destructor's freePixels frees it if unload never
    // runs.
    texture_.adoptPixels(pixels);
    texture_.format = metadata_.pixelFormat;
    texture_.width = metadata_.width;
    texture_.height = metadata_.height;
    return zund::kResultSuccess;
}

zund::Result ImageResource::finishLoad() {
    return texture_.commit(metadata_.keepOnCpuAfterUpload);
}

zund::Result ImageResource::unload() {
    return texture_.release();
}

void ImageResource::samplePixel(float u, float v, gfx::Color& color) const {
    // Without CPU-side pixels, color is left as the caller passed it.
    if (texture_.pixels != nullptr) {
        gfx::Texture::samplePixel(texture_, u, v, color);
    }
}

} // namespace dwen
