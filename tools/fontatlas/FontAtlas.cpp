// fontatlas: a monospaced TrueType font -> the built-in font of the test programs: a 256 x 256 atlas of
// one-byte intensities and the 128-entry glyph table {x, y, w, h}, written as a C++ source.
//   fontatlas <font.ttf> <output.cpp>
// Codes 32-93, 95 and 97-125 get cells of 11 x 21 pixels (`K` and `k` 12 x 21) packed in code order into
// rows 21 pixels apart; 8, 9, 10 and 13 are control codes (w -1); every other code has no glyph (w 0).
#include <stb_truetype.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kAtlasSize = 256;
constexpr int kCellWidth = 11;
constexpr int kWideCellWidth = 12;
constexpr int kCellHeight = 21;
constexpr int kRows = 5;
constexpr int kCodes = 128;
// Anti-aliasing fringes this faint would show as dark specks: the writer makes every inked pixel opaque.
constexpr int kFaintestInk = 24;

struct Cell {
    int x = 0, y = 0, w = 0, h = 0;
};

bool hasGlyph(int code) {
    return (code >= 32 && code <= 93) || code == 95 || (code >= 97 && code <= 125);
}

bool isControl(int code) { return code == 8 || code == 9 || code == 10 || code == 13; }

int fail(const std::string& message) {
    std::fprintf(stderr, "fontatlas: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: fontatlas <font.ttf> <output.cpp>");
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ttf.empty()) return fail(std::string("cannot read the font ") + argv[1]);
    stbtt_fontinfo font;
    if (stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)) == 0) {
        return fail(std::string("not a TrueType font: ") + argv[1]);
    }
    // Scaled so that the font's own advance is exactly one cell.
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font, '0', &advance, &bearing);
    if (advance <= 0) return fail("the font has no advance for '0'");
    const float scale = float(kCellWidth) / float(advance);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
    const int baseline = int(std::lround(ascent * scale));

    std::vector<Cell> cells(kCodes);
    std::vector<uint8_t> atlas(kAtlasSize * kAtlasSize, 0);
    int cursorX = 0, cursorY = 0;
    for (int code = 0; code < kCodes; ++code) {
        if (isControl(code)) {
            cells[code].w = -1;
            continue;
        }
        if (!hasGlyph(code)) continue;
        const int width = code == 'K' || code == 'k' ? kWideCellWidth : kCellWidth;
        if (cursorX + width > kAtlasSize) {
            cursorX = 0;
            cursorY += kCellHeight;
        }
        if (cursorY >= kRows * kCellHeight) return fail("the glyphs do not fit the atlas");
        const Cell cell{cursorX, cursorY, width, kCellHeight};
        cells[code] = cell;
        cursorX += width;

        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBox(&font, code, scale, scale, &x0, &y0, &x1, &y1);
        const int glyphWidth = x1 - x0, glyphHeight = y1 - y0;
        if (glyphWidth <= 0 || glyphHeight <= 0) continue;  // space
        std::vector<uint8_t> bitmap(std::size_t(glyphWidth) * std::size_t(glyphHeight), 0);
        stbtt_MakeCodepointBitmap(&font, bitmap.data(), glyphWidth, glyphHeight, glyphWidth, scale, scale, code);
        // The glyph's origin sits at the cell's left edge (a wide cell centres it); ink past the cell is cut.
        const int originX = cell.x + (width - kCellWidth) / 2;
        for (int row = 0; row < glyphHeight; ++row) {
            const int y = baseline + y0 + row;
            if (y < 0 || y >= kCellHeight) continue;
            for (int column = 0; column < glyphWidth; ++column) {
                const int x = originX + x0 + column;
                if (x < cell.x || x >= cell.x + width) continue;
                const uint8_t value = bitmap[std::size_t(row) * glyphWidth + column];
                if (value >= kFaintestInk) atlas[std::size_t(cell.y + y) * kAtlasSize + x] = value;
            }
        }
    }

    std::string out;
    out += "// Made by tools/fontatlas from DejaVu Sans Mono at build time; not edited by hand.\n";
    out += "#include \"diagnostics/text/Font.h\"\n\nnamespace zund::diag {\n\n";
    out += "const Glyph kFontGlyphs[kFontGlyphCount] = {\n";
    char line[96];
    for (int code = 0; code < kCodes; ++code) {
        const Cell& cell = cells[code];
        std::snprintf(line, sizeof line, "    {%d, %d, %d, %d},  // %d\n", cell.x, cell.y, cell.w, cell.h, code);
        out += line;
    }
    out += "};\n\nconst uint8_t kFontAtlas[kFontAtlasWidth * kFontAtlasHeight] = {\n";
    for (int y = 0; y < kAtlasSize; ++y) {
        out += "   ";
        for (int x = 0; x < kAtlasSize; ++x) {
            std::snprintf(line, sizeof line, " %u,", unsigned(atlas[std::size_t(y) * kAtlasSize + x]));
            out += line;
        }
        out += "\n";
    }
    out += "};\n\n} // namespace zund::diag\n";

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out;
    if (!file) return fail(std::string("cannot write ") + argv[2]);
    return 0;
}
