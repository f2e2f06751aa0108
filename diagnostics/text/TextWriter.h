#pragma once
// Lines of text in the built-in font: printf-style strings printed glyph by glyph at a cursor into a
// FontBlitter. Glyphs are clipped by their top-left corner only; nothing wraps.
#include <SDL.h>
#include <cstdint>

#include "diagnostics/text/Font.h"
#include "diagnostics/text/FontBlitter.h"

namespace zund::diag {

class TextWriter {
public:
    explicit TextWriter(FontBlitter* blitter);

    // Clip size = the display size; builds the glyph texture in the blitter. False after logging why.
    bool setup(SDL_Renderer* renderer, int32_t displayWidth, int32_t displayHeight);
    // Prints at the cursor and leaves it after the text; output over 127 characters is cut. Returns the
    // number of characters handled.
    int print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const Glyph& glyph(unsigned char code) const { return glyphs_[code < kFontGlyphCount ? code : '?']; }
    int32_t lineHeight() const { return lineHeight_; }

    int32_t cursorX = 0;
    int32_t cursorY = 0;
    // Where line feed and carriage return put the cursor (the factory programs' result screen indents).
    int32_t leftMargin = 0;
    int32_t clipWidth = 0;
    int32_t clipHeight = 0;
    FontBlitter* blitter;  // not owned

private:
    Glyph glyphs_[kFontGlyphCount];
    int32_t lineHeight_ = 0;
};

} // namespace zund::diag
