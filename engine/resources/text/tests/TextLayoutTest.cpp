/*
 * Tests TextLayout::build on a hand-made FontDescription in which every letter has the same box
 * and advance, so positions can be worked out by hand. The build helper resets the layout, points
 * it at the fixture font and the text, and expects build to succeed before a case reads lines,
 * entries and offsets. Entries hold only drawn glyphs, so spaces take none, and entry y values run
 * downwards as negative numbers from the line top.
 */
#include "engine/resources/text/TextLayout.h"
#include "engine/resources/text/Utf8.h"

#include "engine/scene/tests/EngineDataFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dwen::TextLayout;

// Letters 10 units apart: box 8 wide and 10 high, 1 in from the pen, 2 below the line top; space 5; line
// height 20, base 16. "#" is one wide glyph of 101.
class Layout : public dwen::testing::EngineDataTest {
protected:
    void SetUp() override {
        EngineDataTest::SetUp();
        for (std::uint32_t c = 'a'; c <= 'z'; ++c) {
            font_.glyphs[c] = dwen::Glyph{c, 1, 2, 8, 10, 10};
        }
        for (std::uint32_t c = 'A'; c <= 'Z'; ++c) {
            font_.glyphs[c] = dwen::Glyph{c, 1, 2, 8, 10, 10};
        }
        // widestAdvance 101 matches the box of '#', and the monospaced case uses it as the cell
        // width.
        font_.glyphs['#'] = dwen::Glyph{'#', 0, 0, 101, 10, 101};
        font_.glyphs[32] = dwen::Glyph{32, 0, 0, 0, 0, 5};
        font_.spaceAdvance = 5;
        font_.lineHeight = 20;
        font_.base = 16;
        font_.widestAdvance = 101;
    }
    void TearDown() override {
        // Their blocks go back to the global allocator, which the base fixture resets.
        layout_ = TextLayout{};
        font_ = dwen::FontDescription{};
        EngineDataTest::TearDown();
    }
    // Each call replaces the layout with a fresh one, so nothing carries over between builds; a
    // wrap of -1 is the default used for unwrapped text.
    TextLayout& build(const char* text, std::int32_t wrap = -1, std::uint32_t flags = 0) {
        layout_ = TextLayout{};
        layout_.font = &font_;
        layout_.text = text;
        layout_.wrapWidth = wrap;
        layout_.flags = flags;
        EXPECT_EQ(layout_.build(), 0u);
        return layout_;
    }
    // x of the first glyph of line l.
    std::int32_t lineStart(std::size_t l) const { return layout_.entries[layout_.lines[l].firstEntry].x; }

    dwen::FontDescription font_;
    TextLayout layout_;
};

TEST_F(Layout, WrapTable) {
    struct Case {
        const char* text;
        std::int32_t wrap;
        std::int32_t lines;
        std::int32_t width;
    };
    // In "Hello world", Hello's box ends at 40 + 1 + 8 = 49, and the space brings the pen to 55;
    // an empty text, or one of spaces only, still counts as one line of width 0.
    const Case cases[] = {
        {"Hello world", -1, 1, 104},  // world at 55: 55 + 41 + 8
        {"Hello world", 60, 2, 49},   // Hello's box ends at 49; world starts a new line
        {"Hello world", 104, 1, 104}, // exactly fits
        {"Hello", 10, 1, 49},         // a word wider than the wrap stays and overflows
        {"a\n\nb", -1, 3, 9},
        {"", -1, 1, 0},
        {"   ", -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " wrap " + std::to_string(c.wrap));
        const TextLayout& layout = build(c.text, c.wrap);
        EXPECT_EQ(layout.lineCount, c.lines);
        EXPECT_EQ(layout.width, c.width);
        // With no line spacing set, the height is the line count times the line height 20.
        EXPECT_EQ(layout.height, c.lines * 20);
    }
    build("Hello world", 60);
    EXPECT_EQ(lineStart(1), 1) << "the second line starts at x 0 without the space";
    // The second line's glyph sits one line height lower: its box bottom is at -20 - 2 - 10,
    // against -2 - 10 = -12 on the first line.
    EXPECT_EQ(layout_.entries[layout_.lines[1].firstEntry].y, -20 - 2 - 10);
    EXPECT_EQ(layout_.entries[0].y, -12);
}

TEST_F(Layout, LineSpacingAndEmptyLines) {
    layout_ = TextLayout{};
    layout_.font = &font_;
    layout_.text = "a\n\nb";
    layout_.lineSpacing = 4;
    ASSERT_EQ(layout_.build(), 0u);
    EXPECT_EQ(layout_.lineCount, 3);
    EXPECT_EQ(layout_.height, 3 * 24);
    EXPECT_EQ(layout_.lines[1].endEntry, layout_.lines[1].firstEntry);
    EXPECT_EQ(layout_.entries[1].y, -48 - 12);
}

TEST_F(Layout, Justify) {
    // Line 1 holds aa bb cc (width 69); dd wraps. Wrap 79 leaves 10 to spread over two gaps.
    build("aa bb cc dd", 79, dwen::TEXTLAYOUT_ALIGNJUSTIFY);
    ASSERT_EQ(layout_.lineCount, 2);
    EXPECT_EQ(layout_.width, 79);
    // The extra 10 goes 5 to each gap: bb moves from 26 to 31, cc from 51 to 61, and the line
    // width becomes the wrap width 79.
    EXPECT_EQ(layout_.entries[0].x, 1);
    EXPECT_EQ(layout_.entries[2].x, 26 + 5);
    EXPECT_EQ(layout_.entries[4].x, 51 + 10);
    EXPECT_EQ(layout_.entries[6].x, 1) << "last line untouched";
    EXPECT_EQ(layout_.lines[0].width, 79);

    // With justify, the layout width reports the wrap width 200 even though neither line is
    // spread.
    build("aa bb\ncc", 200, dwen::TEXTLAYOUT_ALIGNJUSTIFY);
    EXPECT_EQ(layout_.width, 200);
    EXPECT_EQ(layout_.entries[2].x, 26) << "a newline-ended line is not spread";
}

TEST_F(Layout, AnchorsAndAlignment) {
    // Horizontal anchors set xOffset from the width 101 and also move the entries: centre gives
    // -(101 / 2) = -50, right gives -101.
    build("#", -1, dwen::TEXTLAYOUT_HCENTER);
    EXPECT_EQ(layout_.width, 101);
    EXPECT_EQ(layout_.xOffset, -50);
    EXPECT_EQ(layout_.entries[0].x, -50);
    build("#", -1, dwen::TEXTLAYOUT_HRIGHT | dwen::TEXTLAYOUT_HCENTER);
    EXPECT_EQ(layout_.xOffset, -50) << "HCENTER wins";
    build("#", -1, dwen::TEXTLAYOUT_HRIGHT);
    EXPECT_EQ(layout_.xOffset, -101);

    // A line height of 61 makes the vertical anchors visible: centre gives 61 / 2 = 30, baseline
    // gives the base 16 and bottom the full 61. Centre and baseline each win over bottom, and the
    // offset is added to entry y, so -12 becomes 49.
    font_.lineHeight = 61;
    build("a", -1, dwen::TEXTLAYOUT_VCENTER | dwen::TEXTLAYOUT_VBOTTOM);
    EXPECT_EQ(layout_.yOffset, 30);
    build("a", -1, dwen::TEXTLAYOUT_VBASELINE | dwen::TEXTLAYOUT_VBOTTOM);
    EXPECT_EQ(layout_.yOffset, 16);
    build("a", -1, dwen::TEXTLAYOUT_VBOTTOM);
    EXPECT_EQ(layout_.yOffset, 61);
    EXPECT_EQ(layout_.entries[0].y, 61 - 12);

    font_.lineHeight = 20;
    // Line alignment shifts the second line ab, 19 wide, against the 101 of the first: right moves
    // it by 82, centre by 41, and centre wins over right.
    build("#\nab", -1, dwen::TEXTLAYOUT_ALIGNRIGHT);
    EXPECT_EQ(lineStart(1), 1 + 101 - 19);
    build("#\nab", -1, dwen::TEXTLAYOUT_ALIGNCENTER | dwen::TEXTLAYOUT_ALIGNRIGHT);
    EXPECT_EQ(lineStart(1), 1 + (101 - 19) / 2);
}

TEST_F(Layout, KerningAndMonospace) {
    font_.kerning[{'A', 'B'}] = -2;
    build("AB");
    // Kerning of -2 pulls B's box from 11 to 9.
    EXPECT_EQ(layout_.entries[1].x, 1 + 10 - 2);
    build("AB", -1, dwen::TEXTLAYOUT_MONOSPACED);
    // Monospaced, each character takes a cell of widestAdvance 101 with its 8-wide box centred in
    // it, (101 - 8) / 2 = 46 in; two cells give a width of 202.
    EXPECT_EQ(layout_.entries[1].x, 101 + (101 - 8) / 2) << "no kerning in monospaced layout";
    EXPECT_EQ(layout_.width, 202);
}

TEST_F(Layout, InlineImagesAndMissingGlyphs) {
    layout_ = TextLayout{};
    layout_.font = &font_;
    layout_.text = "a\xEF\xBF\xBF\xEF\xBF\xBF" "b\xE2\x82\xAC";
    dwen::InlineImage image;
    image.metrics = dwen::Glyph{0x80000000u, 0, 0, 30, 30, 30};
    layout_.inlineImages.push_back(image);
    // There is one inline image, at index 0. 'a' advances 10, the image starts at 10 with its
    // advance of 30, and 'b' lands at 40 + 1 = 41. Characters with nothing to show take neither an
    // entry nor an advance.
    ASSERT_EQ(layout_.build(), 0u);
    ASSERT_EQ(layout_.entries.size(), 3u) << "second placeholder and the euro sign have nothing to show";
    EXPECT_EQ(layout_.entries[1].inlineImage, 0);
    EXPECT_EQ(layout_.entries[1].x, 10);
    EXPECT_EQ(layout_.entries[2].x, 41);
}

TEST_F(Layout, DirtyAndNoFont) {
    TextLayout layout;
    layout.text = "a";
    // Without a font, build refuses with kResultBadFont and leaves the layout dirty. After a
    // success, dirty is cleared, and a text change alone does not cause a rebuild.
    EXPECT_EQ(layout.build(), dwen::kResultBadFont);
    EXPECT_TRUE(layout.dirty);
    layout.font = &font_;
    EXPECT_EQ(layout.build(), 0u);
    EXPECT_FALSE(layout.dirty);
    layout.text = "abc";
    EXPECT_EQ(layout.build(), 0u);
    EXPECT_EQ(layout.entries.size(), 1u) << "not rebuilt until marked dirty";
}

TEST(Utf8, DecodeTable) {
    struct Case {
        std::string bytes;
        std::uint32_t code;
        std::size_t length;
    };
    const Case cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xA9", 0xA9, 1},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xFF", 0xFF, 1},
        {"\xE2\x82", 0xE2, 1}, // cut by the terminator
        {"\xF0", 0xF0, 1},
    };
    for (const Case& c : cases) {
        // Each case also checks how many bytes the cursor moved.
        SCOPED_TRACE(c.code);
        const char* cursor = c.bytes.c_str();
        EXPECT_EQ(dwen::decodeUtf8(cursor), c.code);
        EXPECT_EQ(static_cast<std::size_t>(cursor - c.bytes.c_str()), c.length);
    }
    const char counted[] = {'\xC3', '\xA9'};
    const char* cursor = counted;
    // A counted end one byte in cuts the two-byte sequence, so its lead byte comes back alone and
    // the cursor moves one; with the full end the pair decodes.
    EXPECT_EQ(dwen::decodeUtf8(cursor, counted + 1), 0xC3u);
    EXPECT_EQ(cursor, counted + 1);
    cursor = counted;
    EXPECT_EQ(dwen::decodeUtf8(cursor, counted + 2), 0xE9u);

    const std::uint8_t word[] = {0x78, 0x56, 0x34, 0x12};
    const std::uint8_t* at = word;
    EXPECT_EQ(dwen::readU32LE(at), 0x12345678u);
    EXPECT_EQ(at, word + 4);
}

} // namespace
