/*
 * Maps each pixel format number to its glTexImage2D arguments and bytes per pixel by direct array
 * index, so the rows must follow the PixelFormat numbering; e.g. row 4 (RGBA, unsigned byte, 4
 * bytes) serves kPixelFormatR8G8B8A8.
 */
#include "engine/resources/render/PixelFormat.h"

namespace dwen::gfx {

namespace {

// Z24 keeps a 16-bit depth store: ES 2.0 has no 24-bit depth texture format.
constexpr PixelUpload kPixelUploads[kPixelFormatCount] = {
    {true, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2},
    {true, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {true, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2},
    {true, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3},
    {true, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {false, 0, 0, 0, 1},
    {true, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2},
    {true, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4},
    {false, 0, 0, 0, 4},
    {false, 0, 0, 0, 4},
};

} // namespace

const PixelUpload* findPixelUpload(std::int32_t format) {
    // Rejects kPixelFormatNone (-1) and any number at or past the count before the table is
    // indexed.
    if (format < 0 || format >= kPixelFormatCount) {
        return nullptr;
    }
    return &kPixelUploads[format];
}

} // namespace dwen::gfx
