// Game data of family 4390, all our own placeholders: the notice text, drawn at build time from a
// small 3 x 5 font into the character-table format, and the work-RAM screens as word patterns.
// Drawn pixels carry the bytes 1, 2 and 3 in turn; some undrawn ones carry $84, which has neither
// bit 0 nor bit 1 and so must stay undrawn. The second screen reference is the first replacement:
// one screen of the game follows the other.
#include "emulator/titles/families/Family4390.h"

#include <string_view>

namespace KMRD::titles {

namespace family4390 {

constexpr int kGlyphWidth = 3, kGlyphRows = 5, kGlyphAdvance = 4, kTextLeft = 4;

// Rows top to bottom, 3 bits each, bit 2 the leftmost pixel.
constexpr uint16_t glyph(char c) {
    switch (c) {
        case 'A': return 0b010'101'111'101'101;
        case 'C': return 0b011'100'100'100'011;
        case 'E': return 0b111'100'110'100'111;
        case 'G': return 0b011'100'101'101'011;
        case 'I': return 0b111'010'010'010'111;
        case 'L': return 0b100'100'100'100'111;
        case 'N': return 0b110'101'101'101'101;
        case 'O': return 0b010'101'101'101'010;
        case 'P': return 0b110'101'110'100'100;
        case 'T': return 0b111'010'010'010'010;
        case 'W': return 0b101'101'101'111'101;
        case 'X': return 0b101'101'010'101'101;
        case '0': return 0b111'101'101'101'111;
        case '1': return 0b010'110'010'010'111;
        case '2': return 0b110'001'010'100'111;
        default: return 0;
    }
}

// `text` in a table of `Height` rows, each glyph row drawn `scale` rows tall from row `top`.
template <size_t Height>
constexpr std::array<uint8_t, characterTableBytes(Height)> characterTable(std::string_view text, int top, int scale) {
    std::array<uint8_t, characterTableBytes(Height)> table{};
    table[0] = uint8_t(kCharTableWidth);
    table[1] = uint8_t(Height);
    for (size_t y = 0; y < Height; ++y)
        for (size_t x = 0; x < kCharTableWidth; ++x) table[2 + y * kCharTableWidth + x] = (x + y) % 5 == 0 ? 0x84 : 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint16_t bits = glyph(text[i]);
        for (int row = 0; row < kGlyphRows * scale; ++row)
            for (int column = 0; column < kGlyphWidth; ++column) {
                const int bit = (kGlyphRows - 1 - row / scale) * kGlyphWidth + (kGlyphWidth - 1 - column);
                if ((bits >> bit & 1) == 0) continue;
                const size_t x = kTextLeft + i * kGlyphAdvance + size_t(column);
                const size_t y = size_t(top + row);
                table[2 + y * kCharTableWidth + x] = uint8_t(1 + (x + y) % 3);
            }
    }
    return table;
}

constexpr CharTable3Rows threeRows(std::string_view text) { return characterTable<10>(text, 0, 2); }
constexpr CharTable2Rows twoRows(std::string_view text) { return characterTable<8>(text, 1, 1); }

// Word i of a screen: a pattern of its own for each seed.
constexpr Screen4390 screen(uint16_t seed) {
    Screen4390 words{};
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t(seed ^ (i * 0x0107u) ^ (i >> 3));
    return words;
}

}  // namespace family4390

using family4390::threeRows;
using family4390::twoRows;

constexpr CharTable3Rows kNotice3Page0 = threeRows("NOTICE TEXT ONE");
constexpr CharTable3Rows kNotice3Page1 = threeRows("NOTICE TEXT TWO");
constexpr CharTable2Rows kNotice0Page0 = twoRows("TITLE 0 PAGE 0");
constexpr CharTable2Rows kNotice0Page1 = twoRows("TITLE 0 PAGE 1");
constexpr CharTable2Rows kNotice1Page0 = twoRows("TITLE 1 PAGE 0");
constexpr CharTable2Rows kNotice1Page1 = twoRows("TITLE 1 PAGE 1");
constexpr CharTable2Rows kNotice2Page0 = twoRows("TITLE 2 PAGE 0");
constexpr CharTable2Rows kNotice2Page1 = twoRows("TITLE 2 PAGE 1");

// Each table's size against its own width and height.
#define KMRD_CHECK_CHAR_TABLE(table) \
    static_assert((table).size() == 2 + size_t((table)[0]) * (table)[1], #table ": size is not 2 + width x height")
KMRD_CHECK_CHAR_TABLE(kNotice3Page0);
KMRD_CHECK_CHAR_TABLE(kNotice3Page1);
KMRD_CHECK_CHAR_TABLE(kNotice0Page0);
KMRD_CHECK_CHAR_TABLE(kNotice0Page1);
KMRD_CHECK_CHAR_TABLE(kNotice1Page0);
KMRD_CHECK_CHAR_TABLE(kNotice1Page1);
KMRD_CHECK_CHAR_TABLE(kNotice2Page0);
KMRD_CHECK_CHAR_TABLE(kNotice2Page1);
#undef KMRD_CHECK_CHAR_TABLE

const CharTable3Rows nTMV_Copyright_Chr_3gyo_Title0_Page0 = kNotice3Page0;
const CharTable3Rows nTMV_Copyright_Chr_3gyo_Title0_Page1 = kNotice3Page1;
const CharTable2Rows nTMV_Copyright_Chr_2gyo_Title0_Page0 = kNotice0Page0;
const CharTable2Rows nTMV_Copyright_Chr_2gyo_Title0_Page1 = kNotice0Page1;
const CharTable2Rows nTMV_Copyright_Chr_2gyo_Title1_Page0 = kNotice1Page0;
const CharTable2Rows nTMV_Copyright_Chr_2gyo_Title1_Page1 = kNotice1Page1;
const CharTable2Rows nTMV_Copyright_Chr_2gyo_Title2_Page0 = kNotice2Page0;
const CharTable2Rows nTMV_Copyright_Chr_2gyo_Title2_Page1 = kNotice2Page1;

const Screen4390 family4390ReferenceA = family4390::screen(0x1200);
const Screen4390 family4390ReplacementB = family4390::screen(0x2A51);
const Screen4390 family4390ReferenceC = family4390ReplacementB;
const Screen4390 family4390ReplacementD = family4390::screen(0x3C0F);
const Screen4390 family4390ReferenceE = family4390::screen(0x4471);
const Screen4390 family4390ReplacementF = family4390::screen(0x5E3C);

}  // namespace KMRD::titles
