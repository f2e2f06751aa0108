/*
 * The queue is a fixed array of `kGlyphQueueCapacity` entries allocated once in the constructor,
 * and `flush` empties it. The destructor destroys the texture it created. The renderer passed to
 * `init` is only stored and used, never destroyed.
 */
#pragma once
// Glyphs drawn through the SDL renderer: one colour-modulated copy from the glyph texture per glyph.
#include <memory>

#include "diagnostics/text/FontBlitter.h"

namespace zund::diag {

class FontBlitterSDL final : public FontBlitter {
public:
    FontBlitterSDL();
    ~FontBlitterSDL() override;
    FontBlitterSDL(const FontBlitterSDL&) = delete;
    FontBlitterSDL& operator=(const FontBlitterSDL&) = delete;

    bool init(SDL_Renderer* renderer, int width, int height, const uint8_t* pixels) override;
    void begin() override {}
    void drawGlyph(const SDL_Rect& source, const SDL_Rect& destination) override;
    void setColor(const uint8_t* rgb) override;
    void end() override {}
    void flush() override;
    int queued() const override { return count_; }

private:
    // Each entry records its own colour, so colour changes between queued glyphs survive until the
    // flush.
    struct Entry {
        SDL_Rect source;
        SDL_Rect destination;
        uint8_t r, g, b;
    };

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::unique_ptr<Entry[]> queue_;
    int count_ = 0;
    int capacity_ = kGlyphQueueCapacity;
    uint8_t r_ = 255, g_ = 255, b_ = 255;
};

} // namespace zund::diag
