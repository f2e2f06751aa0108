/*
 * Turns a sprite list into clipped screen rectangles and per-band index lists, then draws those
 * bands into a 1280 x 720 page of blue, green, red and zero bytes. build must run before any
 * drawBand call, and it resets every count first, so each call starts from an empty set. drawBand
 * only reads the built arrays and writes only rows inside its own band, so separate bands can be
 * drawn at the same time. Within a band, sprites are drawn in list order, so later ones cover
 * earlier ones.
 */
#include "emulator/video/cpu/CpuSprites.h"

#include <algorithm>

#include "emulator/video/Rounding.h"
#include "emulator/video/SpriteDraw.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

uint32_t packColour(const SpriteDraw& sprite) {
    const float components[4] = {sprite.red, sprite.green, sprite.blue, sprite.alpha};
    uint32_t colour = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const float scaled = std::clamp(components[i], 0.0f, 1.0f) * 255.0f;
        colour |= uint32_t(scaled) << (8 * i);
    }
    return colour;
}

// Converts a normalised atlas coordinate to a pixel through roundHalfAwayFromZero: size 64 and
// coordinate 0.25 give 16.
int32_t atlasPixel(float size, float coordinate) {
    return int32_t(roundHalfAwayFromZero(size * coordinate));
}

} // namespace

int32_t CpuSpriteBands::build(const SpriteList& list) {
    std::fill(std::begin(count), std::end(count), uint16_t(0));
    spriteCount = 0;
    int32_t dropped = 0;
    for (const SpriteDraw& draw : list) {
        // Input y counts from the bottom edge and is flipped to rows counted from the top: y 0
        // with height 16 becomes rows 704 to 720.
        int32_t x0 = draw.x, x1 = draw.x + draw.w, y0 = kHeight - draw.y - draw.h, y1 = kHeight - draw.y;
        // Sprites wholly off screen, or with no area, are skipped and are not counted as dropped.
        if (x0 >= kWidth || x1 <= 0 || y0 >= kHeight || y1 <= 0 || x1 <= x0 || y1 <= y0) continue;
        // Once 256 sprites are stored, each further visible sprite is counted as dropped, and the
        // loop goes on so that the count covers them all.
        if (spriteCount == kSpriteCapacity) {
            ++dropped;
            continue;
        }
        int32_t tx0 = 0, ty0 = 0, tx1 = 0, ty1 = 0;
        // Without pixels or a positive atlas size the source stays all zero, which drawBand treats
        // as a solid fill.
        if (draw.pixels != nullptr && draw.atlasWidth > 0 && draw.atlasHeight > 0) {
            const float w = float(draw.atlasWidth), h = float(draw.atlasHeight);
            tx0 = atlasPixel(w, draw.u);
            ty0 = atlasPixel(h, draw.v);
            tx1 = atlasPixel(w, draw.u + draw.du);
            ty1 = atlasPixel(h, draw.v + draw.dv);
            // The source stays inside the atlas, whatever the coordinates say.
            tx0 = std::clamp(tx0, 0, draw.atlasWidth);
            tx1 = std::clamp(tx1, 0, draw.atlasWidth);
            ty0 = std::clamp(ty0, 0, draw.atlasHeight);
            ty1 = std::clamp(ty1, 0, draw.atlasHeight);
            // A source one pixel line thin in one direction is sampled at that line: keep it on the atlas.
            if ((tx0 == tx1) != (ty0 == ty1)) {
                if (tx0 == tx1 && tx0 == draw.atlasWidth) tx0 = tx1 = draw.atlasWidth - 1;
                if (ty0 == ty1 && ty0 == draw.atlasHeight) ty0 = ty1 = draw.atlasHeight - 1;
            }
        }
        // Clipped to the screen; a scaled source is cut in proportion.
        const int32_t sourceWidth = tx1 - tx0, sourceHeight = ty1 - ty0;
        const int32_t width = x1 - x0, height = y1 - y0;
        // Gives the source pixels to drop for a clipped margin, widened to 64 bits and truncated.
        // With 200 screen pixels showing 100 source pixels, a sprite starting at x -50 loses 25
        // source columns. The destination is never zero, since empty rectangles were skipped.
        auto cut = [](int32_t pixels, int32_t source, int32_t destination) {
            return int32_t(int64_t(pixels) * source / destination);
        };
        if (x0 < 0) tx0 += cut(-x0, sourceWidth, width), x0 = 0;
        if (x1 > kWidth) tx1 -= cut(x1 - kWidth, sourceWidth, width), x1 = kWidth;
        if (y0 < 0) ty0 += cut(-y0, sourceHeight, height), y0 = 0;
        if (y1 > kHeight) ty1 -= cut(y1 - kHeight, sourceHeight, height), y1 = kHeight;
        CpuSprite& sprite = sprites[spriteCount];
        sprite = CpuSprite{int16_t(x0),  int16_t(y0),      int16_t(x1),     int16_t(y1),
                           int16_t(tx0), int16_t(ty0),     int16_t(tx1),    int16_t(ty1),
                           packColour(draw), draw.pixels, draw.atlasWidth, draw.blend};
        const uint16_t spriteIndex = uint16_t(spriteCount++);
        // Enters the sprite in each band its rows touch, from y0 / 16 to the band holding row y1 -
        // 1: rows 10 to 40 give bands 0 to 2. A full band drops only that entry, so the sprite is
        // missing only from that band's rows.
        for (int32_t band = y0 / kBandRows; band <= (y1 + kBandRows - 1) / kBandRows - 1; ++band) {
            if (count[band] == kBandCapacity) {
                ++dropped;
                continue;
            }
            index[band][count[band]++] = spriteIndex;
        }
    }
    return dropped;
}

void CpuSpriteBands::drawBand(uint8_t* page, int32_t band) const {
    for (int32_t n = 0; n < count[band]; ++n) {
        const CpuSprite& s = sprites[index[band][n]];
        // Only the sprite's rows inside this band are drawn here; its other rows are drawn with
        // their own bands.
        const int32_t top = std::max(band * kBandRows, int32_t(s.y0));
        const int32_t bottom = std::min(band * kBandRows + kBandRows, int32_t(s.y1));
        const uint32_t r = s.colour & 0xFF, g = s.colour >> 8 & 0xFF, b = s.colour >> 16 & 0xFF,
                       a = s.colour >> 24;
        const int32_t sourceWidth = s.tx1 - s.tx0, sourceHeight = s.ty1 - s.ty0;
        const int32_t width = s.x1 - s.x0, height = s.y1 - s.y0;
        // A fill writes the colour scaled by alpha over whatever is already there: 255 with alpha
        // 255 gives 254, because of the shift by 8.
        const bool fill = (sourceWidth == 0 && sourceHeight == 0) || s.pixels == nullptr;
        for (int32_t y = top; y < bottom; ++y) {
            uint8_t* out = page + (size_t(y) * kWidth + size_t(s.x0)) * 4;
            if (fill) {
                for (int32_t x = s.x0; x < s.x1; ++x, out += 4) {
                    out[0] = uint8_t(b * a >> 8);
                    out[1] = uint8_t(g * a >> 8);
                    out[2] = uint8_t(r * a >> 8);
                    out[3] = 0;
                }
                continue;
            }
            // Unscaled path: source and destination sizes match, so each row reads the matching
            // atlas row directly.
            if (sourceWidth == width && sourceHeight == height) {
                const uint8_t* in = s.pixels + (size_t(s.ty0 + (y - s.y0)) * size_t(s.stride) + size_t(s.tx0)) * 4;
                for (int32_t x = s.x0; x < s.x1; ++x, out += 4, in += 4) {
                    if (s.blend) {
                        // G is the texel's coverage weighted by the sprite alpha; the tinted texel
                        // is mixed with the existing pixel in proportion to G, and the alpha byte
                        // is left as it was.
                        const uint32_t G = a * in[3] >> 8;
                        const uint32_t tint[3] = {b, g, r};
                        for (int32_t c = 0; c < 3; ++c)
                            out[c] = uint8_t(std::min<uint32_t>(
                                (((tint[c] * (in[c] * G)) >> 8) + (255 - G) * out[c]) >> 8, 255u));
                    } else {
                        // Without blend the texel is only tinted: its alpha is ignored and the
                        // alpha byte is cleared.
                        out[0] = uint8_t(b * in[0] >> 8);
                        out[1] = uint8_t(g * in[1] >> 8);
                        out[2] = uint8_t(r * in[2] >> 8);
                        out[3] = 0;
                    }
                }
                continue;
            }
            // Scaled: nearest sampling at pixel centres, never blended.
            int32_t row = height > 0 ? s.ty0 + ((2 * (y - s.y0) + 1) * sourceHeight) / (2 * height) : s.ty0;
            for (int32_t x = s.x0; x < s.x1; ++x, out += 4) {
                int32_t column = width > 0 ? s.tx0 + ((2 * (x - s.x0) + 1) * sourceWidth) / (2 * width) : s.tx0;
                // The column is held inside the atlas row, but the row is only kept from going
                // below zero.
                column = std::min(column, s.stride - 1);
                const uint8_t* in = s.pixels + (size_t(std::max(row, 0)) * size_t(s.stride) + size_t(column)) * 4;
                // An all-ones colour copies the texel unchanged, alpha byte included; any other
                // colour tints it and clears alpha.
                if (s.colour == 0xFFFFFFFFu) {
                    std::copy(in, in + 4, out);
                } else {
                    out[0] = uint8_t(b * in[0] >> 8);
                    out[1] = uint8_t(g * in[1] >> 8);
                    out[2] = uint8_t(r * in[2] >> 8);
                    out[3] = 0;
                }
            }
        }
    }
}
