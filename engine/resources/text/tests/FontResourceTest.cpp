/*
 * Tests loading a baked font file. DescriptionWriter writes a block-structured description,
 * fontFile wraps it with a page picture, and FontResource::loadFromMemory parses the result into
 * line metrics, glyphs and kerning pairs. The fixture's helpers build a one-by-one white page and
 * a basic three-character description that most cases extend. Each refusal is checked for its
 * result code and for leaving the font empty. A random mutation sweep and a round trip against
 * stb_truetype cover damaged and real files.
 */
#include "engine/resources/text/FontResource.h"
#include "engine/resources/text/TextLayout.h"

#include "engine/scene/tests/EngineDataFixture.h"
#include "tools/fontbake/FontFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <stb_truetype.h>
#include <string>
#include <vector>

namespace {

using dwen::FontResource;
using fontbake::Bytes;
using fontbake::CharRecord;
using fontbake::DescriptionWriter;

class FontFile : public dwen::testing::EngineDataTest {
protected:
    // A one-by-one page; the check of page().width expects 1 from it.
    static Bytes page() { return fontbake::whitePng({255}, 1, 1); }
    static zund::Result load(FontResource& font, const Bytes& description) {
        const Bytes file = fontbake::fontFile(description, page());
        return font.loadFromMemory(file.data(), static_cast<std::uint32_t>(file.size()));
    }
    // Line height 20 and base 16, then A and B with advances 10 and 11 and a space with an empty
    // box and advance 5, so the widest advance of the three is 11.
    static DescriptionWriter basic() {
        DescriptionWriter writer;
        writer.common(20, 16);
        writer.chars({{65, 1, 2, 8, 10, 1, 3, 10}, {66, 11, 2, 8, 10, 1, 3, 11}, {32, 0, 0, 0, 0, 0, 0, 5}});
        return writer;
    }
};

TEST_F(FontFile, ReadsMetricsGlyphsAndKerning) {
    DescriptionWriter writer = basic();
    writer.kerning({{65, 66, -2}});
    FontResource font;
    ASSERT_EQ(load(font, writer.bytes()), 0u);
    const dwen::FontDescription& description = font.description();
    EXPECT_EQ(description.lineHeight, 20);
    EXPECT_EQ(description.base, 16);
    EXPECT_EQ(description.spaceAdvance, 5);
    EXPECT_EQ(description.widestAdvance, 11);
    ASSERT_EQ(description.glyphs.count(66), 1u);
    const dwen::Glyph& b = description.glyphs.at(66);
    EXPECT_EQ(b.x, 11);
    EXPECT_EQ(b.y, 2);
    EXPECT_EQ(b.xAdvance, 11);
    // The fractions divide by the line height 20: the record's 3 gives 0.15 at the top, and 3 plus
    // the box height 10 gives 0.65 at the bottom.
    EXPECT_FLOAT_EQ(b.topFraction, 3.0f / 20.0f);
    EXPECT_FLOAT_EQ(b.bottomFraction, 13.0f / 20.0f);
    EXPECT_EQ(description.kerning.at({65u, 66u}), -2);
    EXPECT_EQ(font.page().width, 1);
}

// Both records carry id 65, so the map ends with one entry holding the second record's x 5 and
// advance 12.
TEST_F(FontFile, LaterRecordOfAnIdWins) {
    DescriptionWriter writer;
    writer.common(20, 16);
    writer.chars({{65, 0, 0, 8, 10, 1, 3, 10}, {65, 5, 6, 7, 8, 2, 4, 12}});
    FontResource font;
    ASSERT_EQ(load(font, writer.bytes()), 0u);
    EXPECT_EQ(font.description().glyphs.size(), 1u);
    EXPECT_EQ(font.description().glyphs.at(65).xAdvance, 12);
    EXPECT_EQ(font.description().glyphs.at(65).x, 5);
}

// Characters read before the common block have no line height to divide by, so their fractions
// stay 0. The block of type 9 and the empty block of type 1 are passed over, and the common block
// after them still applies.
TEST_F(FontFile, CharsBeforeCommonGetFractionZeroAndUnknownBlocksAreSkipped) {
    DescriptionWriter writer;
    writer.chars({{65, 0, 0, 8, 10, 1, 3, 10}});
    writer.block(9, {1, 2, 3});
    writer.block(1, {});
    writer.common(20, 16);
    FontResource font;
    ASSERT_EQ(load(font, writer.bytes()), 0u);
    EXPECT_EQ(font.description().glyphs.at(65).topFraction, 0.0f);
    EXPECT_EQ(font.description().glyphs.at(65).bottomFraction, 0.0f);
    EXPECT_EQ(font.description().lineHeight, 20);
}

TEST_F(FontFile, BadDescriptionsAreRefusedAndClearTheFont) {
    struct Case {
        const char* what;
        Bytes description;
    };
    // Each case is a description the loader must refuse: version 2, two pages, a file too short
    // for its header, a wrong magic, and a block whose stated length runs past the end.
    DescriptionWriter version2(2);
    version2.common(20, 16);
    DescriptionWriter twoPages;
    twoPages.common(20, 16, 2);
    DescriptionWriter overlong = basic();
    overlong.append({4, 200, 0, 0, 0, 1, 2});
    std::vector<Case> cases = {
        {"version 2", version2.bytes()},
        {"two pages", twoPages.bytes()},
        {"three bytes", {'B', 'M', 'F'}},
        {"wrong magic", {'B', 'M', 'G', 3}},
        {"block longer than what remains", overlong.bytes()},
    };
    // Valid blocks followed by one to four stray bytes, too few to be read as another block.
    for (int stray = 1; stray <= 4; ++stray) {
        DescriptionWriter writer = basic();
        writer.append(Bytes(static_cast<std::size_t>(stray), 2));
        cases.push_back({"stray bytes", writer.bytes()});
    }
    for (const Case& c : cases) {
        // The trace adds the byte count, which tells the four stray-byte cases apart.
        SCOPED_TRACE(c.what + std::string(" ") + std::to_string(c.description.size()));
        FontResource font;
        // Loaded once with a good font, so the refusal must clear what was there.
        ASSERT_EQ(load(font, basic().bytes()), 0u);
        EXPECT_EQ(load(font, c.description), dwen::kResultBadFont);
        EXPECT_TRUE(font.description().glyphs.empty());
        EXPECT_EQ(font.description().lineHeight, 0);
        EXPECT_EQ(font.description().spaceAdvance, 0);
    }
}

TEST_F(FontFile, TruncatedFileAndBadPage) {
    FontResource font;
    const Bytes file = fontbake::fontFile(basic().bytes(), page());
    // Five bytes, and the whole file less its last byte, are both cut short and refused as a bad
    // font.
    EXPECT_EQ(font.loadFromMemory(file.data(), 5), dwen::kResultBadFont);
    EXPECT_EQ(font.loadFromMemory(file.data(), static_cast<std::uint32_t>(file.size() - 1)), dwen::kResultBadFont);
    const Bytes badPage = fontbake::fontFile(basic().bytes(), {1, 2, 3});
    // A page that is not a picture is refused with the page code that the mutation sweep also
    // accepts; the description is parsed before the page, so the font keeps its three glyphs.
    EXPECT_EQ(font.loadFromMemory(badPage.data(), static_cast<std::uint32_t>(badPage.size())), 0x8064000Au);
    EXPECT_EQ(font.description().glyphs.size(), 3u) << "the glyphs stay on a page failure";
}

// Random byte changes of a valid file load without a fault (the checked build catches overreads): each
// loads or is refused with a font code (a bad description, a bad page picture), and both outcomes occur, so
// a sweep that stopped loading anything fails.
TEST_F(FontFile, MutationsLoadWithoutFault) {
    int loaded = 0;
    int refused = 0;
    DescriptionWriter writer = basic();
    writer.kerning({{65, 66, -2}, {66, 65, 1}});
    const Bytes valid = fontbake::fontFile(writer.bytes(), page());
    // A fixed seed makes the 2000 rounds the same on every run; each round changes one to four
    // bytes at random positions, then drops zero to seven bytes from the end.
    std::mt19937 random(43);
    for (int round = 0; round < 2000; ++round) {
        Bytes file = valid;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            file[random() % file.size()] = static_cast<std::uint8_t>(random());
        }
        file.resize(file.size() - random() % 8);
        FontResource font;
        const zund::Result result = font.loadFromMemory(file.data(), static_cast<std::uint32_t>(file.size()));
        if (result == 0) {
            ++loaded;
        } else {
            ++refused;
            EXPECT_TRUE(result == 0x80640001u || result == 0x8064000Au) << std::hex << result;
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

// A file that cannot be opened yields an empty vector, which the callers assert against.
std::vector<std::uint8_t> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The baked DejaVu Sans against stb_truetype's own numbers at the same pixel height.
TEST(FontBake, DejaVuRoundTrip) {
    // The global allocator is swapped for the default one and restored at the end; the inner block
    // destroys the font and the layout before that happens.
    zund::Allocator* saved = zund::g_globalAllocator;
    zund::g_globalAllocator = zund::g_defaultAllocator;
    const std::vector<std::uint8_t> file = readFile(DWEN_TEST_FONT);
    const std::vector<std::uint8_t> ttf = readFile(DWEN_TEST_TTF);
    ASSERT_FALSE(file.empty());
    ASSERT_FALSE(ttf.empty());
    {
        FontResource font;
        ASSERT_EQ(font.loadFromMemory(file.data(), static_cast<std::uint32_t>(file.size())), 0u);
        const dwen::FontDescription& description = font.description();

        stbtt_fontinfo info;
        ASSERT_NE(stbtt_InitFont(&info, ttf.data(), 0), 0);
        // Reference numbers come from stb_truetype at a pixel height of 24, with advances and
        // kerning rounded to the nearest whole unit.
        const float scale = stbtt_ScaleForPixelHeight(&info, 24.0f);
        const auto advance = [&](int c) {
            int width = 0;
            int bearing = 0;
            stbtt_GetCodepointHMetrics(&info, c, &width, &bearing);
            return static_cast<std::int32_t>(std::lround(width * scale));
        };
        const auto kern = [&](int a, int b) {
            return static_cast<std::int32_t>(std::lround(stbtt_GetCodepointKernAdvance(&info, a, b) * scale));
        };
        int expectedGlyphs = 0;
        int expectedPairs = 0;
        // Codes 32 to 255, without 127 to 159, make up the expected glyph set. Every pair with
        // nonzero kerning must be in the table with the same amount, and every pair with zero
        // kerning must be absent.
        for (int c = 32; c <= 255; ++c) {
            if (c > 126 && c < 160) {
                continue;
            }
            ++expectedGlyphs;
            ASSERT_EQ(description.glyphs.count(static_cast<std::uint32_t>(c)), 1u) << c;
            EXPECT_EQ(description.glyphs.at(static_cast<std::uint32_t>(c)).xAdvance, advance(c)) << c;
            for (int d = 32; d <= 255; ++d) {
                if (d > 126 && d < 160) {
                    continue;
                }
                const std::int32_t amount = kern(c, d);
                const auto found = description.kerning.find({static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(d)});
                if (amount != 0) {
                    ++expectedPairs;
                    ASSERT_NE(found, description.kerning.end()) << c << " " << d;
                    EXPECT_EQ(found->second, amount) << c << " " << d;
                } else {
                    EXPECT_EQ(found, description.kerning.end()) << c << " " << d;
                }
            }
        }
        EXPECT_EQ(static_cast<int>(description.glyphs.size()), expectedGlyphs);
        EXPECT_GT(expectedPairs, 50) << "the font has kerning to check";
        EXPECT_EQ(description.spaceAdvance, advance(' '));

        // A sentence on one line: the sum of advances and kerning from stb_truetype, plus the last
        // glyph's box instead of its advance.
        const std::string text = "AVA To Wave, Yolanda!";
        dwen::TextLayout layout;
        layout.font = &description;
        layout.text = text.c_str();
        ASSERT_EQ(layout.build(), 0u);
        std::int32_t x = 0;
        // The first letter's kerning is looked up against a newline; a space only adds its advance
        // and becomes the predecessor of the next letter.
        int previous = '\n';
        std::int32_t lastLeft = 0;
        for (const char character : text) {
            if (character == ' ') {
                x += advance(' ');
                previous = ' ';
                continue;
            }
            const dwen::Glyph& glyph = description.glyphs.at(static_cast<std::uint32_t>(character));
            const std::int32_t k = kern(previous, character);
            // lastLeft is where the current glyph's box starts, so after the loop it holds the
            // left edge of '!', whose box width closes the line instead of its advance.
            lastLeft = x + glyph.xOffset + k;
            x += k + advance(character);
            previous = character;
        }
        const dwen::Glyph& last = description.glyphs.at('!');
        EXPECT_EQ(layout.lineCount, 1);
        EXPECT_EQ(layout.width, lastLeft + last.width);
        EXPECT_NE(kern('A', 'V'), 0) << "the sentence exercises kerning";
    }
    zund::g_globalAllocator = saved;
}

} // namespace
