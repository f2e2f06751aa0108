// What TextWriter::print queues, read back as text through the recording blitter over a real SDL blitter.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "diagnostics/text/FontBlitterSDL.h"
#include "diagnostics/text/TextWriter.h"
#include "diagnostics/text/tests/HeadlessWindow.h"
#include "diagnostics/text/tests/RecordingBlitter.h"

namespace zund::diag::testing {
namespace {

struct Piece {
    uint32_t rgb;
    std::string text;  // printed with "%s"
};

struct PrintCase {
    const char* name;
    std::vector<Piece> pieces;
    int32_t leftMargin;
    int32_t clipWidth;
    std::vector<TextRun> runs;
    int32_t cursorX;  // after the last piece
    int32_t cursorY;
    int handled;  // what the last print returned
    std::vector<int> batches;  // after a final flush
};

std::string repeated(char c, int count) { return std::string(std::size_t(count), c); }

TEST(TextWriter, PrintsGlyphByGlyphAtTheCursor) {
    const std::string x100 = repeated('x', 100);
    const PrintCase cases[] = {
        // A tab moves four space widths (44) after the a's 11.
        {"tab", {{kWhite, "a\tb"}}, 0, 1280, {{0, 0, kWhite, "a"}, {55, 0, kWhite, "b"}}, 66, 0, 3, {2}},
        {"line feed", {{kWhite, "a\nb"}}, 0, 1280, {{0, 0, kWhite, "a"}, {0, 21, kWhite, "b"}}, 11, 21, 3, {2}},
        {"carriage return", {{kWhite, "ab\rc"}}, 0, 1280,
         {{0, 0, kWhite, "ab"}, {0, 0, kWhite, "c"}}, 11, 0, 4, {3}},
        {"backspace does nothing", {{kWhite, "a\bb"}}, 0, 1280, {{0, 0, kWhite, "ab"}}, 22, 0, 3, {2}},
        // `~` has no glyph; byte 200 lies past the table.
        {"no glyph", {{kWhite, "~\xc8!"}}, 0, 1280, {{0, 0, kWhite, "?" "?!"}}, 33, 0, 3, {3}},
        // K and k are one pixel wider.
        {"wide letters", {{kWhite, "KkA"}}, 0, 1280, {{0, 0, kWhite, "KkA"}}, 35, 0, 3, {3}},
        {"colours", {{kWhite, "-> "}, {kGreen, "Yes\n"}, {kWhite, "No"}}, 0, 1280,
         {{0, 0, kWhite, "-> "}, {33, 0, kGreen, "Yes"}, {0, 21, kWhite, "No"}}, 22, 21, 2, {8}},
        {"left margin", {{kWhite, "a\nb\rc"}}, 100, 1280,
         {{0, 0, kWhite, "a"}, {100, 21, kWhite, "b"}, {100, 21, kWhite, "c"}}, 111, 21, 5, {3}},
        {"cut at 127", {{kWhite, repeated('y', 200)}}, 0, 2000, {{0, 0, kWhite, repeated('y', 127)}}, 127 * 11, 0,
         127, {127}},
        // The c starts at 22 < 30 and is drawn; the d at 33 is not, yet the cursor passes it.
        {"clip", {{kWhite, "abcd"}}, 0, 30, {{0, 0, kWhite, "abc"}}, 44, 0, 4, {3}},
        {"below the clip", {{kWhite, "a\n\nb"}}, 0, 1280, {{0, 0, kWhite, "a"}}, 11, 42, 4, {1}},
        // The 513th glyph sends the first 512 out; the rest wait for the flush.
        {"full queue", {{kWhite, x100}, {kWhite, x100}, {kWhite, x100}, {kWhite, x100}, {kWhite, x100},
                        {kWhite, x100}},
         0, 100000, {{0, 0, kWhite, repeated('x', 600)}}, 6600, 0, 100, {512, 88}},
    };
    HeadlessWindow screen(WindowKind::renderer, 320, 40);
    ASSERT_EQ(screen.error(), "");
    for (const PrintCase& c : cases) {
        FontBlitterSDL blitter;
        RecordingBlitter recorder(blitter);
        TextWriter writer(&recorder);
        ASSERT_TRUE(writer.setup(screen.renderer, c.clipWidth, 41)) << c.name;
        writer.leftMargin = c.leftMargin;
        int handled = -1;
        for (const Piece& piece : c.pieces) {
            const uint8_t rgb[3] = {uint8_t(piece.rgb >> 16), uint8_t(piece.rgb >> 8), uint8_t(piece.rgb)};
            recorder.setColor(rgb);
            handled = writer.print("%s", piece.text.c_str());
        }
        recorder.flush();
        EXPECT_EQ(recorder.runs(), c.runs) << c.name;
        EXPECT_EQ(writer.cursorX, c.cursorX) << c.name;
        EXPECT_EQ(writer.cursorY, c.cursorY) << c.name;
        EXPECT_EQ(handled, c.handled) << c.name;
        EXPECT_EQ(recorder.batches(), c.batches) << c.name;
    }
}

TEST(TextWriter, TakesTheLineHeightAndGlyphsOfTheFont) {
    FontBlitterSDL blitter;
    const TextWriter writer(&blitter);
    EXPECT_EQ(writer.lineHeight(), 21);
    EXPECT_EQ(writer.glyph(' ').w, 11);
    EXPECT_EQ(writer.glyph(' ').h, 21);
    EXPECT_EQ(writer.glyph(200).x, writer.glyph('?').x);
}

} // namespace
} // namespace zund::diag::testing
