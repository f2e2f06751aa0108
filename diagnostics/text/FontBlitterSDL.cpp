/*
 * Draws glyphs with the SDL renderer. `init` uploads the {v, v, v, a} atlas into a streaming
 * ARGB8888 texture. Glyphs queue with the colour current at queue time. `flush` replays them in
 * order, setting the texture's colour modulation before each copy.
 */
#include "diagnostics/text/FontBlitterSDL.h"

#include <cstdio>
#include <cstring>

namespace zund::diag {

FontBlitterSDL::FontBlitterSDL() : queue_(new Entry[kGlyphQueueCapacity]) {}

FontBlitterSDL::~FontBlitterSDL() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
}

bool FontBlitterSDL::init(SDL_Renderer* renderer, int width, int height, const uint8_t* pixels) {
    renderer_ = renderer;
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture_ == nullptr) {
        std::fprintf(stderr, "error: failed creating the texture format %s\n", SDL_GetError());
        return false;
    }
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &locked, &pitch) != 0) {
        std::fprintf(stderr, "error: failed creating the texture format %s\n", SDL_GetError());
        return false;
    }
    // The texture pitch can exceed width × 4, so rows are copied one at a time. With three equal
    // colour bytes, the ARGB byte order of the colour channels does not change the result.
    const std::size_t rowBytes = std::size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(static_cast<uint8_t*>(locked) + std::size_t(y) * std::size_t(pitch),
                    pixels + std::size_t(y) * rowBytes, rowBytes);
    }
    SDL_UnlockTexture(texture_);
    // Blending lets zero-alpha background pixels leave what lies underneath.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    return true;
}

void FontBlitterSDL::drawGlyph(const SDL_Rect& source, const SDL_Rect& destination) {
    // A full queue is drawn first, so each entry always has a slot.
    if (count_ == capacity_) flush();
    queue_[count_++] = Entry{source, destination, r_, g_, b_};
}

void FontBlitterSDL::setColor(const uint8_t* rgb) {
    r_ = rgb[0];
    g_ = rgb[1];
    b_ = rgb[2];
}

void FontBlitterSDL::flush() {
    for (int i = 0; i < count_; ++i) {
        const Entry& entry = queue_[i];
        // The modulation is set per entry because the texture is shared by every glyph in the
        // queue.
        SDL_SetTextureColorMod(texture_, entry.r, entry.g, entry.b);
        SDL_RenderCopy(renderer_, texture_, &entry.source, &entry.destination);
    }
    count_ = 0;
}

} // namespace zund::diag
