#pragma once

#include "base/Result.h"
#include "engine/resources/render/GlNames.h"
#include "engine/resources/render/PixelFormat.h"

#include <cstddef>
#include <cstdint>

namespace dwen::gfx {

struct Color {
    float r;
    float g;
    float b;
    float a;
};

// A GL texture with, until it is committed (or for good when kept), its pixels in CPU memory. CPU pixels
// always come from the global allocator (else the default one), the allocator release and commit free to.
struct Texture {
    // Creates the GL texture and fills level 0 (pixels may be null). 0x80640002 and no GL object for a
    // format that cannot be uploaded. No filter or wrap is set: sampler states give them at draw time.
    zund::Result upload(std::int32_t width, std::int32_t height, std::int32_t pixelFormat, const void* data);
    // Uploads the CPU pixels with the texture's own size and format; frees them afterwards unless kept
    // (also when the upload failed).
    zund::Result commit(bool keepOnCpu);
    // Frees the CPU pixels and the GL texture; the u and v scales stay.
    zund::Result release();
    // Reads the CPU pixels at (u, v) in 0..1 (clamped) for RGB and RGBA textures; other formats leave
    // the colour as the caller set it.
    static void samplePixel(const Texture& texture, float u, float v, Color& color);

    // Hands the pixels to the texture (freed as CPU pixels later).
    void adoptPixels(std::uint8_t* data);
    void freePixels();

    GLuint name = kNoGlName;
    std::int32_t format = kPixelFormatNone;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t* pixels = nullptr;
    float uScale = 1.0f;
    float vScale = 1.0f;
};

// Decoders: fill the CPU pixels, size and format without touching GL (they run on loading workers).
// Images wider or higher than this are refused before any allocation.
inline constexpr std::int32_t kLargestDecodedSide = 16384;

// PNG through libpng's simplified reader, always R8G8B8A8; 0x8064000a when libpng cannot read the data or
// a side exceeds the limit, 0x80000007 when the pixels cannot be allocated.
zund::Result decodePng(Texture& texture, const void* data, std::size_t size);
// TGA types 2 and 10, 24 or 32 bits per pixel; 0x80000005 for any other type or depth, truncated data,
// run-length packets past the end, or a side above the limit; 0x80000007 when out of memory.
zund::Result decodeTga(Texture& texture, const void* data, std::size_t size);

} // namespace dwen::gfx
