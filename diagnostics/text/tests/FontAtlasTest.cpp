// The built-in font as made at build time: the codes, cell sizes and rows the screens are laid out by, and
// an atlas whose cells are apart, inside it and inked.
#include <gtest/gtest.h>

#include "diagnostics/text/Font.h"

namespace zund::diag {
namespace {

// Space through ']', '_', and 'a' through '}' have glyphs; '^', '`', '~' and every code above 125
// do not.
bool printable(int code) { return (code >= 32 && code <= 93) || code == 95 || (code >= 97 && code <= 125); }
// Backspace, tab, line feed and carriage return.
bool control(int code) { return code == 8 || code == 9 || code == 10 || code == 13; }

// Cells are half-open, so two cells that only touch, where a.x + a.w equals b.x, do not overlap.
bool overlap(const Glyph& a, const Glyph& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(FontAtlas, GlyphTableFollowsTheLayoutRules) {
    for (int code = 0; code < kFontGlyphCount; ++code) {
        const Glyph& g = kFontGlyphs[code];
        if (control(code)) {
            // A control code is marked by width -1, with its other fields zero.
            EXPECT_EQ(g.w, -1) << code;
            EXPECT_EQ(g.x + g.y + g.h, 0) << code;
        } else if (!printable(code)) {
            EXPECT_EQ(g.w, 0) << code;
        } else {
            EXPECT_EQ(g.w, code == 'K' || code == 'k' ? 12 : 11) << code;
            EXPECT_EQ(g.h, 21) << code;
            // Rows sit at multiples of the 21-pixel cell height, so the printable glyphs fill at
            // most five rows.
            EXPECT_TRUE(g.y == 0 || g.y == 21 || g.y == 42 || g.y == 63 || g.y == 84) << code << " y " << g.y;
        }
    }
}

TEST(FontAtlas, CellsLieInsideApartAndInked) {
    // One flag per atlas pixel, set for pixels inside some printable cell, so that ink outside
    // every cell can be counted at the end.
    std::vector<bool> inCell(std::size_t(kFontAtlasWidth) * kFontAtlasHeight, false);
    for (int code = 0; code < kFontGlyphCount; ++code) {
        if (!printable(code)) continue;
        const Glyph& g = kFontGlyphs[code];
        EXPECT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.w <= kFontAtlasWidth && g.y + g.h <= kFontAtlasHeight) << code;
        // Starting after code checks each pair of cells once.
        for (int other = code + 1; other < kFontGlyphCount; ++other) {
            if (printable(other)) {
                EXPECT_FALSE(overlap(g, kFontGlyphs[other])) << code << " and " << other;
            }
        }
        int ink = 0;
        for (int y = g.y; y < g.y + g.h; ++y) {
            for (int x = g.x; x < g.x + g.w; ++x) {
                // The atlas is one byte per pixel, row after row, kFontAtlasWidth bytes a row.
                const std::size_t at = std::size_t(y) * kFontAtlasWidth + std::size_t(x);
                ink += kFontAtlas[at] != 0;
                inCell[at] = true;
            }
        }
        // The space's cell must hold no ink; every other printable cell must hold some.
        if (code == ' ') {
            EXPECT_EQ(ink, 0);
        } else {
            EXPECT_GT(ink, 0) << "no ink in the cell of '" << char(code) << "'";
        }
    }
    int strayInk = 0;
    for (std::size_t at = 0; at < inCell.size(); ++at) strayInk += !inCell[at] && kFontAtlas[at] != 0;
    EXPECT_EQ(strayInk, 0) << "ink outside every cell";
}

} // namespace
} // namespace zund::diag
