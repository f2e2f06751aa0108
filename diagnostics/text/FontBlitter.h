#pragma once
// Where a TextWriter's glyphs go. A blitter queues glyphs in the current colour and draws the queue in one
// batch at flush (or early, when the queue is full), so printing never allocates.
#include <SDL.h>
#include <cstdint>

namespace zund::diag {

inline constexpr int kGlyphQueueCapacity = 512;

class FontBlitter {
public:
    virtual ~FontBlitter() = default;

    // The glyph texture from width x height pixels of four bytes {v, v, v, a} each.
    virtual bool init(SDL_Renderer* renderer, int width, int height, const uint8_t* pixels) = 0;
    virtual void begin() = 0;
    virtual void drawGlyph(const SDL_Rect& source, const SDL_Rect& destination) = 0;
    virtual void setColor(const uint8_t* rgb) = 0;
    virtual void end() = 0;
    virtual void flush() = 0;
    // Glyphs queued and not drawn yet.
    virtual int queued() const = 0;
};

} // namespace zund::diag
