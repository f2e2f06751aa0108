#pragma once
// The sprite list as the CPU renderer draws it: clipped screen rectangles with their atlas source, sorted
// into 45 bands of 16 rows.

#include <cstdint>

class SpriteList;

struct CpuSprite {
    int16_t x0, y0, x1, y1;       // screen pixels, y from the top, ends exclusive
    int16_t tx0, ty0, tx1, ty1;   // source rectangle in atlas pixels
    uint32_t colour;              // red bits 0-7, green 8-15, blue 16-23, alpha 24-31
    const uint8_t* pixels;        // atlas, bytes blue, green, red, alpha
    int32_t stride;               // atlas width in pixels
    uint8_t blend;
};

struct CpuSpriteBands {
    static constexpr int32_t kBands = 45;
    static constexpr int32_t kBandRows = 16;
    static constexpr int32_t kBandCapacity = 255;
    static constexpr int32_t kSpriteCapacity = 256;

    CpuSprite sprites[kSpriteCapacity];
    int32_t spriteCount = 0;
    uint16_t count[kBands] = {};
    uint16_t index[kBands][kBandCapacity];

    // Builds the sprites and bands from the list; returns how many sprites (or band entries) were
    // dropped because an array was full.
    int32_t build(const SpriteList& list);
    // Draws band b of the sprites into a 1280 x 720 page.
    void drawBand(uint8_t* page, int32_t band) const;
};

