// Sprite-layer renderers: the listed sprites of a line in list order, each pixel decided by the
// first listed sprite with an opaque pixel there (bit 0 of the depth byte marks a decided pixel).
// Also the band member of the fast table, the line skipper and the two registry-only renderers.
#include <algorithm>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/SpriteRenderData.h"
#include "emulator/ppu/TileRowVectors.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

const uint8_t* ppu::g_title4263SpriteTiles = nullptr;
const uint16_t* ppu::g_title4263SpritePalette = nullptr;

namespace {

constexpr int kListedLines = 239;

// Per-title column rules of the fast member.
enum class TitleRules { None, Fast };

struct SpriteFetch {
    const uint8_t* tiles;
    uint32_t rowOffset; // offset of row r inside the name table, before the tile column
    uint32_t tileOffset;
    int mirror;
    bool columnsBack; // title 4340: further tile columns read 15 tiles back
};

inline SpriteFetch spriteFetch(const KPPU::SpriteRecord& s, int line) {
    const int r = ((line - s.nY) & 0xFF) ^ s.nRowFlip;
    return {s.pTiles, uint32_t((r >> 3) * 512 + (r & 7) * 4), s.nTileOffset, s.nColumnStep ^ 1, false};
}

// Pixel value of sprite column c (0 = the column at nX).
inline uint32_t spritePixel(const SpriteFetch& f, int c) {
    const int column = c ^ f.mirror;
    const uint32_t tileColumn = uint32_t(column >> 3);
    const uint32_t step = f.columnsBack ? uint32_t(-0x1E0) * tileColumn : tileColumn * 32;
    const uint8_t byte = f.tiles[((f.tileOffset + f.rowOffset + step) & 0x1FFF) + ((column & 7) >> 1)];
    return (column & 1) ? byte & 15 : byte >> 4;
}

// The pixel rule of a 256-entry line at x for value v (see drawSprites).
inline void putSpritePixel(uint16_t* out, uint8_t* aux, int x, uint32_t v, const uint16_t* palette, uint8_t depth) {
    if (v == 0) return;
    const uint8_t d = aux[x];
    if (d & 1) return;
    if (uint8_t(d | 1) < depth) {
        aux[x] = depth;
        out[x] = palette[v];
    } else {
        aux[x] = d | 1;
    }
}

// Positions x0..x1 - 1 of one sprite on a 256-entry line: the 8-pixel runs that cover a whole tile
// row at once, eight lanes a step, the positions around them one by one.
void drawSpriteChunks(const SpriteFetch& fetch, int spriteX, int x0, int x1, const uint16_t* colours, uint8_t depth,
                      uint16_t* out, uint8_t* aux) {
    int x = x0;
    for (; x < x1 && ((x - spriteX) & 7) != 0; ++x) putSpritePixel(out, aux, x, spritePixel(fetch, x - spriteX), colours, depth);
    const tilerow::PaletteBytes<4> palette(colours);
    const tilerow::Bytes depthLanes = simde_vdupq_n_u8(depth), one = simde_vdupq_n_u8(1);
    const bool mirror = (fetch.mirror & 7) != 0;
    for (; x + 8 <= x1; x += 8) {
        // The tile row of the run's first pixel; a mirrored run reads it from its last pixel back.
        const int column = (x - spriteX) ^ fetch.mirror;
        const uint32_t tileColumn = uint32_t(column >> 3);
        const uint32_t step = fetch.columnsBack ? uint32_t(-0x1E0) * tileColumn : tileColumn * 32;
        const uint8_t* row = fetch.tiles + ((fetch.tileOffset + fetch.rowOffset + step) & 0x1FFF);
        const tilerow::Bytes values = tilerow::rowValues<4>(row, mirror);
        if (simde_vget_lane_u64(simde_vreinterpret_u64_u8(simde_vget_low_u8(values)), 0) == 0) continue;
        // Left alone: transparent or already decided; otherwise in front takes the pixel, behind
        // only marks it decided.
        // Full vectors with lanes 8-15 unused: on x86 the half-width forms would move through MMX.
        const tilerow::Bytes old = simde_vcombine_u8(simde_vld1_u8(aux + x), simde_vdup_n_u8(0));
        const tilerow::Bytes skip = simde_vorrq_u8(simde_vceqq_u8(values, simde_vdupq_n_u8(0)), simde_vtstq_u8(old, one));
        const tilerow::Bytes marked = simde_vorrq_u8(old, one);
        const tilerow::Bytes front = simde_vcltq_u8(marked, depthLanes);
        const tilerow::Bytes decided = simde_vbslq_u8(front, depthLanes, marked);
        simde_vst1_u8(aux + x, simde_vget_low_u8(simde_vbslq_u8(skip, old, decided)));
        const tilerow::Bytes take = simde_vbicq_u8(front, skip);
        const simde_uint16x8_t take16 = simde_vreinterpretq_u16_u8(simde_vzip1q_u8(take, take));
        simde_vst1q_u16(out + x, simde_vbslq_u16(take16, palette.lookup(values), simde_vld1q_u16(out + x)));
    }
    for (; x < x1; ++x) putSpritePixel(out, aux, x, spritePixel(fetch, x - spriteX), colours, depth);
}

inline const uint16_t* spritePalette(const KPPU& k, const KPPU::ScreenState& screen, int sprite) {
    return screen.nSpritePaletteShift ? k.sprites.apSpritePaletteMath[sprite] : k.sprites.apSpritePalette[sprite];
}

// The line whose sprite list and rows a line number stands for; -1 for lines without sprites.
inline int listLine(int line) { return line >= 0 && line < kListedLines ? line : -1; }

// The sprites of list line `line` drawn into one 256-entry (Pairs = false) or 512-entry line.
template <bool Pairs, TitleRules Rules>
void drawSprites(const KPPU& k, const KPPU::ScreenState& screen, int line, uint16_t* out, uint8_t* aux) {
    if (line < 0) return;
    const KPPU::SpriteUnit& u = k.sprites;
    const uint8_t* window = screen.aLayerWindow[4];
    const int count = u.aLineSpriteCount[line];
    for (int segment = 0; segment < window[1]; ++segment) {
        const int first = window[2 + 2 * segment], end = window[3 + 2 * segment] + 1;
        for (int i = u.aLineDropCount[line]; i < count; ++i) {
            const int m = u.aLineSprites[line][i];
            const KPPU::SpriteRecord& s = u.aSprite[m];
            const int x0 = std::max<int>(s.nX, first), x1 = std::min<int>(s.nRight, end);
            if (x0 >= x1) continue;
            SpriteFetch fetch = spriteFetch(s, line);
            const uint16_t* palette = spritePalette(k, screen, m);
            if constexpr (Rules == TitleRules::Fast) {
                // Both rules hold only where the sprite ends at its right edge or a whole tile before it.
                const bool wholeTiles = ((s.nRight - x1) & 7) == 0;
                if (nTitleNumber == 4263 && k.bTitleFixedSpritePalette && wholeTiles && ppu::g_title4263SpriteTiles &&
                    ppu::g_title4263SpritePalette && ppu::g_title4263SpriteTiles[s.nTile + 256 * (s.nNameTable & 1)])
                    palette = ppu::g_title4263SpritePalette;
                if (nTitleNumber == 4340 && !s.bFlipH && wholeTiles && (s.nTileOffset & 0x1E0) == 0x1E0)
                    fetch.columnsBack = true;
            }
            const uint8_t depth = s.nDepth;
            if constexpr (!Pairs) {
                if (x1 - x0 >= 8) {
                    drawSpriteChunks(fetch, s.nX, x0, x1, palette, depth, out, aux);
                    continue;
                }
            }
            for (int x = x0; x < x1; ++x) {
                const uint32_t v = spritePixel(fetch, x - s.nX);
                if (v == 0) continue;
                if constexpr (!Pairs) {
                    const uint8_t d = aux[x];
                    if (d & 1) continue;
                    if (uint8_t(d | 1) < depth) {
                        aux[x] = depth;
                        out[x] = palette[v];
                    } else {
                        aux[x] = d | 1;
                    }
                } else {
                    const uint32_t pair = aux[2 * x] | uint32_t(aux[2 * x + 1]) << 8;
                    if (pair & 1) continue;
                    if ((pair | 1) < depth * 0x101u) {
                        aux[2 * x] = aux[2 * x + 1] = depth;
                        out[2 * x] = out[2 * x + 1] = palette[v];
                    } else {
                        aux[2 * x] |= 1;
                    }
                }
            }
        }
    }
}

// The registry-only forms: the list walked backward, depth compared but never written.
template <bool Pairs>
void drawSpritesBackward(const KPPU& k, const KPPU::ScreenState& screen, int line, uint16_t* out, const uint8_t* aux) {
    if (line < 0) return;
    const KPPU::SpriteUnit& u = k.sprites;
    const uint8_t* window = screen.aLayerWindow[4];
    for (int segment = 0; segment < window[1]; ++segment) {
        const int first = window[2 + 2 * segment], end = window[3 + 2 * segment] + 1;
        for (int i = u.aLineSpriteCount[line] - 1; i >= u.aLineDropCount[line]; --i) {
            const int m = u.aLineSprites[line][i];
            const KPPU::SpriteRecord& s = u.aSprite[m];
            const int x0 = std::max<int>(s.nX, first), x1 = std::min<int>(s.nRight, end);
            const SpriteFetch fetch = spriteFetch(s, line);
            const uint16_t* palette = spritePalette(k, screen, m);
            for (int x = x0; x < x1; ++x) {
                const uint32_t v = spritePixel(fetch, x - s.nX);
                if (v == 0) continue;
                if constexpr (!Pairs) {
                    if (aux[x] < s.nDepth) out[x] = palette[v];
                } else {
                    const uint32_t pair = aux[2 * x] | uint32_t(aux[2 * x + 1]) << 8;
                    if (pair < s.nDepth * 0x101u) out[2 * x] = out[2 * x + 1] = palette[v];
                }
            }
        }
    }
}

void advanceBand(KPPU& k, KPPU::LayerState& layer) {
    const int n = layer.nBandHeight;
    k.nRenderedLine = static_cast<int16_t>(k.nRenderedLine + n);
    layer.pBandDepth += 256 * n;
    layer.pBandColour += 256 * n;
    layer.nBandRemaining = static_cast<uint16_t>(layer.nBandRemaining - n);
    layer.nBandHeight = static_cast<uint16_t>(std::min<int16_t>(static_cast<int16_t>(layer.nBandRemaining), 8));
}

} // namespace

void KPPU::renderLine_03(KPPU& k, ScreenState& screen, int) {
    drawSprites<false, TitleRules::None>(k, screen, listLine(k.nRenderedLine), screen.pOut, screen.pAux);
}

void KPPU::renderLine_04(KPPU& k, ScreenState& screen, int) {
    // Interlaced frames give the layers doubled line numbers; the lists and rows are per frame line.
    const int line = k.bInterlace ? k.nRenderedLine / 2 : k.nRenderedLine;
    drawSprites<true, TitleRules::None>(k, screen, listLine(line), screen.pOut, screen.pAux);
}

void KPPU::renderLine_06(KPPU& k, ScreenState& screen, int layerIndex) {
    LayerState& layer = k.layers[layerIndex];
    if (!(nTitleNumber == 4368 && k.bInterlace)) {
        for (int j = 0; j < layer.nBandHeight; ++j)
            drawSprites<false, TitleRules::Fast>(k, screen, listLine(k.nRenderedLine + j), layer.pBandColour + 256 * j,
                                                 layer.pBandDepth + 256 * j);
    }
    advanceBand(k, layer);
}

void KPPU::renderLine_02(KPPU& k, ScreenState&, int layerIndex) { advanceBand(k, k.layers[layerIndex]); }

void KPPU::renderLine_07(KPPU& k, ScreenState& screen, int) {
    drawSpritesBackward<false>(k, screen, listLine(k.nRenderedLine), screen.pOut, screen.pAux);
}

void KPPU::renderLine_05(KPPU& k, ScreenState& screen, int) {
    drawSpritesBackward<true>(k, screen, listLine(k.nRenderedLine), screen.pOut, screen.pAux);
}

} // namespace KMRD
