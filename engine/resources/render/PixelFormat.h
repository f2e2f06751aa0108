#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace dwen::gfx {

// Pixel formats as image metadata numbers them.
enum PixelFormat : std::int32_t {
    kPixelFormatNone = -1,
    kPixelFormatR4G4B4A4 = 0,
    kPixelFormatR5G6B5 = 1,
    kPixelFormatR5G5B5A1 = 2,
    kPixelFormatR8G8B8 = 3,
    kPixelFormatR8G8B8A8 = 4,
    kPixelFormatA8 = 5,
    kPixelFormatZ16 = 6,
    kPixelFormatZ24 = 7,
    kPixelFormatZ24S8 = 8,
    kPixelFormatZ32 = 9,
};
inline constexpr std::int32_t kPixelFormatCount = 10;

// How glTexImage2D receives one pixel format; uploadable false for the formats GL ES 2.0 cannot take.
struct PixelUpload {
    bool uploadable;
    GLint internalFormat;
    GLenum format;
    GLenum type;
    std::uint32_t bytesPerPixel;
};

// The upload row of a format; null outside 0..9.
const PixelUpload* findPixelUpload(std::int32_t format);

} // namespace dwen::gfx
