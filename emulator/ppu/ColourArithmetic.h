// Colour arithmetic of the per-title palette rules: exact to the constants the rules were tuned
// with, so a processed palette comes out bit for bit the same.
#pragma once

#include <cstdint>

namespace KMRD::colour {

inline int red(uint16_t c) { return c & 31; }
inline int green(uint16_t c) { return (c >> 5) & 31; }
inline int blue(uint16_t c) { return (c >> 10) & 31; }
inline int clamp31(int v) { return v < 0 ? 0 : v > 31 ? 31 : v; }
inline uint16_t make(int r, int g, int b) {
    return static_cast<uint16_t>(clamp31(r) | clamp31(g) << 5 | clamp31(b) << 10);
}

// Each of R, G, B multiplied by 25 and divided by 31; bit 15 dropped.
uint16_t scaleColour25(uint16_t colour);

// One component blended toward t by f: truncate(c + (t - c) x f + 0.49998998641967773) with a
// fused multiply-add in double precision, clamped to 0-31.
int blendComponent(int c, int t, double f);
// A component value rounded as the blend rounds (+ 0.49998998641967773, truncation), clamped to 0-31.
int roundComponent(double v);
// Every component blended toward the matching component of `target`.
uint16_t blend(uint16_t colour, uint16_t target, double f);

// Grey level Y of a colour (double arithmetic, rounded to float).
float greyLevel(uint16_t colour);
// Components of the grey colour of level Y, truncated, not yet limited.
void greyComponents(float y, int& r, int& g, int& b);
// The warm colour of level Y: each component converted to float, limited to 31 and truncated.
uint16_t warmColour(float y);

// The swapped mix: R of `source` goes to B, B to R, G stays.
inline uint16_t swapRedBlue(uint16_t c) { return make(blue(c), green(c), red(c)); }

} // namespace KMRD::colour
