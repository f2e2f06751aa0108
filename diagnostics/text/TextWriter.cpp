/*
 * Prints formatted text with the built-in font. The constructor copies the glyph table and takes
 * the tallest glyph as the line height. `setup` turns the one-byte atlas into grey RGBA pixels and
 * hands them to the blitter's `init`, so it must run before any printing. `print` formats into a
 * fixed buffer, then walks its characters. Control codes move the cursor; other characters queue a
 * glyph in the blitter when their top-left corner lies within the clip size, then advance the
 * cursor by the glyph width.
 */
#include "diagnostics/text/TextWriter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

namespace zund::diag {
namespace {

constexpr int kTextBufferSize = 128;
constexpr int kTabSpaces = 4;

} // namespace

TextWriter::TextWriter(FontBlitter* textBlitter) : blitter(textBlitter) {
    std::copy(kFontGlyphs, kFontGlyphs + kFontGlyphCount, glyphs_);
    for (const Glyph& g : glyphs_) lineHeight_ = std::max(lineHeight_, g.h);
}

bool TextWriter::setup(SDL_Renderer* renderer, int32_t displayWidth, int32_t displayHeight) {
    clipWidth = displayWidth;
    clipHeight = displayHeight;
    constexpr std::size_t kPixelCount = std::size_t(kFontAtlasWidth) * kFontAtlasHeight;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[kPixelCount * 4]);
    if (pixels == nullptr) {
        std::fputs("error: could not allocate font pixel data\n", stderr);
        return false;
    }
    // Grey glyph pixels, opaque wherever the glyph has ink.
    for (std::size_t i = 0; i < kPixelCount; ++i) {
        const uint8_t v = kFontAtlas[i];
        uint8_t* pixel = &pixels[i * 4];
        pixel[0] = pixel[1] = pixel[2] = v;
        // Background bytes (0) become fully transparent, so only inked pixels cover what is below.
        pixel[3] = v != 0 ? 255 : 0;
    }
    return blitter->init(renderer, kFontAtlasWidth, kFontAtlasHeight, pixels.get());
}

int TextWriter::print(const char* format, ...) {
    char text[kTextBufferSize];
    va_list arguments;
    va_start(arguments, format);
    const int formatted = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // An encoding error prints nothing and reports zero characters.
    if (formatted < 0) return 0;
    // The buffer holds 127 characters plus the terminator; a 200-character result is cut to 127,
    // and 127 is returned.
    const int length = std::min(formatted, kTextBufferSize - 1);

    blitter->begin();
    for (int i = 0; i < length; ++i) {
        // Codes past the table (128-255) print as codes without a glyph do.
        unsigned char code = static_cast<unsigned char>(text[i]);
        // A code beyond the table or without a glyph is drawn as '?'.
        if (code >= kFontGlyphCount || glyphs_[code].w == 0) code = '?';
        const Glyph& g = glyphs_[code];
        if (g.w < 0) {
            switch (code) {
            case '\t':
                // A tab advances four space widths; with 11-pixel spaces that is 44 pixels, e.g.
                // from 396 to 440.
                cursorX += kTabSpaces * glyphs_[' '].w;
                break;
            case '\n':
                cursorX = leftMargin;
                cursorY += lineHeight_;
                break;
            case '\r':
                cursorX = leftMargin;
                break;
            default:  // backspace
                break;
            }
            continue;
        }
        // The glyph is dropped only when its top-left corner falls outside the clip size, and the
        // cursor still advances.
        if (cursorX < clipWidth && cursorY < clipHeight) {
            blitter->drawGlyph(SDL_Rect{g.x, g.y, g.w, g.h}, SDL_Rect{cursorX, cursorY, g.w, g.h});
        }
        cursorX += g.w;
    }
    blitter->end();
    return length;
}

} // namespace zund::diag
