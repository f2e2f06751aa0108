/*
 * Tests how labels build their text. Localized strings, modifiers and exploded strings are loaded
 * from a JSON file, and variable parts are filled from the global text-variable table while the
 * label listens for changes, until a local value overrides them. The tests also cover printf-like
 * formatting of variable values, modifiers that set scale, offset and spacing, and wrap width
 * scaled by text size. Size and hit testing go through a font built from baked bytes, and sprite
 * variables become inline images. The fixture creates the localization and variable tables before
 * loading the file and destroys them in reverse order.
 */
#include "engine/scene/LabelComponent.h"
#include "engine/scene/TextVariables.h"

#include "engine/resources/RawResource.h"
#include "engine/scene/tests/EngineDataFixture.h"
#include "tools/fontbake/FontFileWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using dwen::ExplodedStringPart;
using dwen::LabelComponent;
using dwen::String;
using dwen::TextVariableValue;

// Modifier groups other than "dwen" are expected to be ignored. The malformed "px" line-height
// offset and the "BARE" scale with no params probe how failed parameters behave.
constexpr const char* kStrings = R"({
  "strings": {"PLAIN": "Plain", "SCALED": "Scaled"},
  "modifiers": {
    "SCALED": [{"groupName": "dwen", "name": "scale", "params": {"x": "2"}},
               {"groupName": "dwen", "name": "scale", "params": {"x": "1.5"}},
               {"groupName": "other", "name": "scale", "params": {"x": "10", "y": "10"}},
               {"groupName": "dwen", "name": "offset", "params": {"x": "4"}},
               {"groupName": "dwen", "name": "char_space_offset", "params": {"offset": "7px"}},
               {"groupName": "dwen", "name": "line_height_offset", "params": {"offset": "px"}},
               {"groupName": "dwen", "name": "bold", "params": {}}],
    "BARE": [{"groupName": "dwen", "name": "scale", "params": {}}],
    "SCORE": [{"groupName": "other", "name": "offset", "params": {"x": "9"}}]
  },
  "exploded_strings": {
    "SCORE": [{"type": "text", "value": "Score: "}, {"type": "var", "name": "score", "format": "%d"}],
    "BARE": [{"type": "var", "name": "icon", "format": ""}]
  }
})";

class LabelText : public dwen::testing::EngineDataTest {
protected:
    // The base fixture is set up first, and both tables must exist before loadStringFile runs. The
    // temporary file is written, loaded, then unlinked, so nothing is left in /tmp.
    void SetUp() override {
        EngineDataTest::SetUp();
        dwen::createLocalization();
        dwen::createTextVariables();
        // mkstemp needs a writable array ending in XXXXXX, which it rewrites in place into the
        // unique name that is then reused for writing and loading.
        char path[] = "/tmp/dwen-label-XXXXXX";
        const int descriptor = ::mkstemp(path);
        ASSERT_GE(descriptor, 0);
        ::close(descriptor);
        std::ofstream(path) << kStrings;
        ASSERT_EQ(dwen::g_localization->loadStringFile(path), 0u);
        ::unlink(path);
    }
    // The inline sprite source is reset so a capturing frame source from one test does not reach
    // the next. Each table is cleared before it is destroyed, in the reverse order of SetUp.
    void TearDown() override {
        dwen::setInlineSpriteFrameSource(nullptr);
        dwen::g_textVariables->clear();
        dwen::destroyTextVariables();
        dwen::g_localization->clear();
        dwen::destroyLocalization();
        EngineDataTest::TearDown();
    }
    // Counts the listeners registered on a variable; a name with no entry in the table counts as
    // 0.
    static std::size_t listeners(const char* name) {
        const auto found = dwen::g_textVariables->entries().find(String(name));
        return found == dwen::g_textVariables->entries().end() ? 0 : found->second.listeners.size();
    }
    // Copies the result using its size, so any bytes written by the formatter survive into the
    // comparison.
    static std::string expand(const char* format, const TextVariableValue& value) {
        String text;
        dwen::appendFormattedValue(text, String(format), value);
        return std::string(text.data(), text.size());
    }
};

TEST_F(LabelText, VariablesFollowTheGlobalTableUntilOverridden) {
    LabelComponent label;
    label.setLocalizedText("SCORE");
    // An unset variable expands to a MISSING_VARIABLE placeholder, yet the label still registers
    // as a listener so a later global set reaches it.
    EXPECT_EQ(label.layout.text, "Score: MISSING_VARIABLE:score");
    EXPECT_EQ(listeners("score"), 1u);

    dwen::g_textVariables->setVariable(String("score"), TextVariableValue::fromInteger(12));
    EXPECT_EQ(label.layout.text, "Score: 12");

    label.setLocalVariable(String("score"), TextVariableValue::fromInteger(5));
    EXPECT_EQ(label.layout.text, "Score: 5");
    // A local value replaces the global one and removes the label's listener.
    EXPECT_EQ(listeners("score"), 0u);
    dwen::g_textVariables->setVariable(String("score"), TextVariableValue::fromInteger(13));
    EXPECT_EQ(label.layout.text, "Score: 5") << "no longer listening";

    // An empty value clears the override. The label listens again and picks up 13, which was set
    // while it was not listening.
    label.setLocalVariable(String("score"), TextVariableValue{});
    EXPECT_EQ(label.layout.text, "Score: 13");
    EXPECT_EQ(listeners("score"), 1u);
    dwen::g_textVariables->setVariable(String("score"), TextVariableValue::fromInteger(14));
    EXPECT_EQ(label.layout.text, "Score: 14");

    // Destroying the script object drops the listener and resets the layout flags to 0 and the
    // wrap width to -1.
    label.destroyScriptObject();
    EXPECT_EQ(listeners("score"), 0u);
    EXPECT_EQ(label.layout.flags, 0u);
    EXPECT_EQ(label.layout.wrapWidth, -1);
}

TEST_F(LabelText, Formats) {
    dwen::RawResource sprite;
    struct Case {
        const char* format;
        TextVariableValue value;
        std::string expected;
    };
    // A resource value yields the same byte sequence whatever the format; it is the text later
    // used to place inline sprites.
    const Case cases[] = {
        {"%.2f", TextVariableValue::fromNumber(2.5f), "2.50"},
        {"[%s]", TextVariableValue::fromString("hi"), "[hi]"},
        {"%05d!", TextVariableValue::fromInteger(42), "00042!"},
        {"%x", TextVariableValue::fromInteger(255), "ff"},
        {"%d", TextVariableValue::fromResource(&sprite), "\xEF\xBF\xBF"},
        // Formats that do not take exactly one argument of the value's kind are literal text.
        {"%s", TextVariableValue::fromInteger(1), "%s"},
        {"%d", TextVariableValue::fromString("x"), "%d"},
        {"%d %d", TextVariableValue::fromInteger(1), "%d %d"},
        {"%n", TextVariableValue::fromInteger(1), "%n"},
        {"%*d", TextVariableValue::fromInteger(1), "%*d"},
        {"%ld", TextVariableValue::fromInteger(1), "%ld"},
        {"plain", TextVariableValue::fromInteger(1), "plain"},
        {"100%% %d", TextVariableValue::fromInteger(7), "100% 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(expand(c.format, c.value), c.expected);
    }
    const std::string longText(1500, 'x');
    // A single expansion is capped: 1500 characters come out as 1023 bytes.
    EXPECT_EQ(expand("%s", TextVariableValue::fromString(longText.c_str())).size(), 1023u);
}

TEST_F(LabelText, Modifiers) {
    LabelComponent label;
    // PLAIN has no modifiers, yet the scale returns to 1 and the character spacing to 0, so
    // setting localized text resets modifier-driven values before applying the new ones.
    label.setTextScale(2.0f, 2.0f);
    label.layout.characterSpacing = 3;
    label.setLocalizedText("PLAIN");
    EXPECT_EQ(label.layout.text, "Plain");
    EXPECT_EQ(label.textScaleX, 1.0f);
    EXPECT_EQ(label.textScaleY, 1.0f);
    EXPECT_EQ(label.layout.characterSpacing, 0);

    label.layout.lineSpacing = 6;
    // SCALED multiplies the dwen x scales 2 and 1.5 into 3, and y keeps its reset 1 since no y is
    // given. "7px" parses its leading 7, while "px" fails and leaves the line spacing at its reset
    // 0 instead of the earlier 6.
    label.setLocalizedText("SCALED");
    EXPECT_FLOAT_EQ(label.textScaleX, 3.0f) << "2 x 1.5; other groups ignored";
    EXPECT_FLOAT_EQ(label.textScaleY, 1.0f);
    EXPECT_EQ(label.textOffsetX, 4.0f);
    EXPECT_EQ(label.textOffsetY, 0.0f);
    EXPECT_EQ(label.layout.characterSpacing, 7) << "7px reads as 7";
    EXPECT_EQ(label.layout.lineSpacing, 0) << "reset, and px does not parse";

    label.setTextScale(2.0f, 2.0f);
    // A scale modifier without params leaves both scales at their reset value of 1.
    label.setLocalizedText("BARE");
    EXPECT_EQ(label.textScaleX, 1.0f);
    EXPECT_EQ(label.textScaleY, 1.0f);

    label.setLocalizedText("UNKNOWN");
    EXPECT_EQ(label.layout.text, "#NO_TEXT#");
}

TEST_F(LabelText, ModifierParameters) {
    dwen::LocalizedModifier modifier;
    // Parsing skips leading spaces and reads the longest numeric prefix. As a float, "-2.5e1"
    // gives -25; as an integer, it stops at '.' and gives -2. "px" has no numeric prefix, so it
    // fails, and so does a missing key.
    modifier.parameters[String("a")] = String("  -2.5e1xyz");
    modifier.parameters[String("b")] = String("px");
    float number = 0.0f;
    std::int32_t integer = 0;
    EXPECT_TRUE(modifier.getFloatParam("a", &number));
    EXPECT_EQ(number, -25.0f);
    EXPECT_TRUE(modifier.getIntParam("a", &integer));
    EXPECT_EQ(integer, -2);
    EXPECT_FALSE(modifier.getFloatParam("b", &number));
    EXPECT_FALSE(modifier.getFloatParam("missing", &number));
}

TEST_F(LabelText, LabelDefaultsScaleAndWrap) {
    LabelComponent label;
    EXPECT_EQ(label.layout.flags, 34u);
    EXPECT_EQ(label.blendPreset(), 1);
    EXPECT_EQ(label.wrapWidth(), -1);
    EXPECT_EQ(label.layout.wrapWidth, -1);
    EXPECT_TRUE(label.layout.dirty);

    label.setTextScale(2.0f, 2.0f);
    // The layout wrap width is the requested width divided by the text scale: 100 / 2 = 50.
    // Changing the scale to 3 recomputes 100 / 3, truncated to 33, and marks the layout dirty.
    label.setWrapWidth(100);
    EXPECT_EQ(label.layout.wrapWidth, 50);
    label.layout.dirty = false;
    label.setTextScale(3.0f, 3.0f);
    EXPECT_EQ(label.layout.wrapWidth, 33);
    EXPECT_TRUE(label.layout.dirty);
    label.setTextScale(0.0f, 0.0f);
    EXPECT_EQ(label.layout.wrapWidth, 33) << "a zero scale divides nothing";
    label.setWrapWidth(-1);
    EXPECT_EQ(label.layout.wrapWidth, -1);
}

TEST_F(LabelText, SizeAndBoundsThroughTheLayout) {
    dwen::FontResource font;
    LabelComponent label;
    float width = -1.0f;
    float height = -1.0f;
    // Without a font nothing is laid out, so the size is 0 and no point is inside.
    label.setText("ab");
    label.getSize(&width, &height);
    EXPECT_EQ(width, 0.0f) << "no font: nothing laid out";
    EXPECT_FALSE(label.containsPoint(0.0f, 0.0f));

    // Two glyphs 10 apart, 8 wide, line height 20.
    fontbake::DescriptionWriter writer;
    writer.common(20, 16);
    writer.chars({{'a', 0, 0, 8, 10, 0, 0, 10}, {'b', 0, 0, 8, 10, 0, 0, 10}});
    const fontbake::Bytes file = fontbake::fontFile(writer.bytes(), fontbake::whitePng({255}, 1, 1));
    ASSERT_EQ(font.loadFromMemory(file.data(), static_cast<std::uint32_t>(file.size())), 0u);
    label.setFontResource(&font);
    label.getSize(&width, &height);
    // Width 18 is the first glyph's advance of 10 plus the last glyph's width of 8.
    EXPECT_EQ(width, 18.0f);
    EXPECT_EQ(height, 20.0f);
    // Centred both ways: box [-9, 9) x [-10, 10).
    EXPECT_TRUE(label.containsPoint(-9.0f, 9.5f));
    EXPECT_FALSE(label.containsPoint(9.0f, 0.0f));
    EXPECT_FALSE(label.containsPoint(0.0f, 10.0f));
    EXPECT_TRUE(label.containsPoint(0.0f, -10.0f));
    label.setFontResource(nullptr);
}

TEST_F(LabelText, SpriteVariablesBecomeInlineImages) {
    dwen::RawResource sprite;
    // The same frame is returned for every resource and the call reports success; TearDown removes
    // this source again.
    dwen::setInlineSpriteFrameSource([](const dwen::Resource*, dwen::InlineSpriteFrame* frame) {
        *frame = dwen::InlineSpriteFrame{16, 12, 0.5f, 0.5f, 2, 1, 0, 0};
        return true;
    });
    LabelComponent label;
    // The local value is set before the localized text is applied, so expansion finds it and the
    // label never registers on the global table.
    label.setLocalVariable(String("icon"), TextVariableValue::fromResource(&sprite));
    label.setLocalizedText("BARE");
    EXPECT_EQ(label.layout.text, "\xEF\xBF\xBF");
    ASSERT_EQ(label.inlineSprites().size(), 1u);
    const dwen::InlineImage& image = label.inlineSprites()[0];
    EXPECT_EQ(image.metrics.id, 0x80000000u);
    // Drawn 32 x 12; anchor x = -(8 + 0) = -8, anchor y = 12 - 6 = 6; no font, so line height 0.
    EXPECT_EQ(image.metrics.xOffset, 16 - 8);
    EXPECT_EQ(image.metrics.yOffset, -6);
    EXPECT_EQ(image.metrics.width, 32);
    EXPECT_EQ(image.metrics.xAdvance, 32);
    EXPECT_EQ(image.image, &sprite);
    EXPECT_EQ(listeners("icon"), 0u) << "a local value of its own: not listening";
}

} // namespace
