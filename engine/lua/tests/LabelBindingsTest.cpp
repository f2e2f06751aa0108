// The LabelComponent and TextVariable classes from Lua: defaults, pivots, wrapping, texts and their
// string ids through a locale change, text variables, layout marking, and bad arguments.
#include "engine/lua/LabelBindings.h"
#include "engine/lua/TextVariableBindings.h"
#include "engine/resources/localization/Localization.h"
#include "engine/scene/LabelComponent.h"
#include "engine/scene/TextVariables.h"
#include "engine/scene/tests/VisualFixture.h"
#include "tools/fontbake/FontFileWriter.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace dwen {
namespace {

// The visual fixture with the label factory, a localization over en and fr string files and the global
// text variables, the closures made again over the services made here.
class LuaLabel : public testing::VisualTest {
protected:
    // The label factory is registered before any LabelComponent.create. The string files are
    // written before the localization loads them, and the en locale is set before reloadStrings,
    // so the first texts are English.
    void SetUp() override {
        VisualTest::SetUp();
        ASSERT_EQ(registerLabelComponentFactory(zund::GlobalOrDefaultAllocator()), 0u);
        char pattern[] = "/tmp/dwen-lua-label-XXXXXX";
        // mkdtemp fills in the XXXXXX of pattern in place; root_ copies the result before pattern
        // goes out of scope.
        root_ = mkdtemp(pattern);
        writeStrings("en", "Hello", "Score: ");
        writeStrings("fr", "Bonjour", "Points : ");
        createLocalization();
        createTextVariables();
        g_localization->rootPath = root_;
        g_localization->stringFilePath = "strings.json";
        // With one path format per language, each locale finds root_/<language>/strings.json, the
        // files that writeStrings creates.
        g_localization->pathFormats = {String("<LANGUAGE>")};
        g_localization->setLocale(Locale{String("en"), String("GB"), 3});
        ASSERT_EQ(g_localization->reloadStrings(), 0u);
        // The modules are registered only once the localization and text variables exist.
        lua::registerLocalizationModule(state_);
        lua::registerTextVariableModule(state_);
    }
    void TearDown() override {
        // Labels still listening find no table and leave quietly.
        g_textVariables->clear();
        destroyTextVariables();
        g_localization->clear();
        destroyLocalization();
        std::filesystem::remove_all(root_);
        VisualTest::TearDown();
    }

    void writeStrings(const std::string& language, const std::string& hello, const std::string& score) {
        std::filesystem::create_directories(root_ + "/" + language);
        // HELLO is a plain string. SCORE is exploded into a text part followed by the variable
        // score with format "%d", so en with score 40 reads "Score: 40".
        std::ofstream(root_ + "/" + language + "/strings.json")
            << R"({"strings": {"HELLO": ")" << hello << R"("},
                  "exploded_strings": {"SCORE": [{"type": "text", "value": ")" << score
            << R"("}, {"type": "var", "name": "score", "format": "%d"}]}})";
    }
    // The chunk's results as text joined with " ", or "error: <message>".
    std::string lua(const std::string& chunk) {
        // Passing the chunk as arguments to a vararg function and counting them with select('#')
        // keeps trailing nils that # could drop. tostring then prints them, so an empty text
        // followed by two nils becomes " nil nil".
        const std::string wrapped = "local r = (function(...) return {n = select('#', ...), ...} end)(" + chunk +
                                    ") for i = 1, r.n do r[i] = tostring(r[i]) end return table.concat(r, ' ', 1, r.n)";
        if (luaL_dostring(state_, wrapped.c_str()) != 0) {
            // The message is copied off the stack before the stack is emptied.
            std::string error = std::string("error: ") + lua_tostring(state_, -1);
            lua_settop(state_, 0);
            return error;
        }
        std::string result = lua_tostring(state_, -1);
        lua_settop(state_, 0);
        return result;
    }
    // Runs statements; "" or "error: <message>".
    std::string exec(const std::string& chunk) {
        if (luaL_dostring(state_, chunk.c_str()) != 0) {
            std::string error = std::string("error: ") + lua_tostring(state_, -1);
            lua_settop(state_, 0);
            return error;
        }
        lua_settop(state_, 0);
        return "";
    }
    // A label made by LabelComponent.create, kept in the global of that name.
    LabelComponent* newLabel(const char* name) {
        const std::string chunk = std::string(name) + " = LabelComponent.create()";
        // A failure here fails the test, and the read below then returns whatever the global
        // holds.
        EXPECT_EQ(exec(chunk), "");
        // Reading the global back and popping it leaves the stack as it was. The pointer lets
        // tests set fonts and check the layout flag from C++.
        lua_getglobal(state_, name);
        auto* label = static_cast<LabelComponent*>(lua::checkObjectOfType(state_, BASE_OBJECT_TYPE::LABEL, -1));
        lua_pop(state_, 1);
        return label;
    }

    std::string root_;
};

TEST_F(LuaLabel, CreateGivesTheDefaults) {
    ASSERT_NE(newLabel("label"), nullptr);
    // A new label's flags read 34 and its pivot 0.5 0.5; the last check in BadArgumentsRaise
    // compares against these same defaults.
    EXPECT_EQ(lua("label:getTypeName(), label:getFlags(), label:getPivot()"), "LabelComponent 34 0.5 0.5");
    EXPECT_EQ(lua("label:getTextScale()"), "1 1");
    EXPECT_EQ(lua("label:getWrapWidth(), label:hasWordWrap(), label:getBlendPreset()"), "-1 false 1");
    EXPECT_EQ(lua("label:getText(), label:getFontResource(), label:getNode()"), " nil nil");
    EXPECT_EQ(lua("label:getTopColor()"), "1 1 1 1");
    EXPECT_EQ(lua("label:hasShadow(), label:getShadowColor()"), "false 0 0 0 0");
    // A class table becomes the new label's class; anything else makes nothing.
    EXPECT_EQ(lua("LabelComponent.create(5)"), "nil");
    // A derived class whose __index is itself becomes the metatable of the label it makes, and
    // that label still gets the default flags of 34.
    EXPECT_EQ(lua("(function() local K = setmetatable({}, {__index = LabelComponent}) K.__index = K "
                  "local made = LabelComponent.create(K) return getmetatable(made) == K, made:getFlags() end)()"),
              "true 34");
    EXPECT_EQ(lua("getmetatable(LabelComponent.create()) == LabelComponent"), "true");
}

TEST_F(LuaLabel, PivotFollowsTheAnchorFlags) {
    LabelComponent* label = newLabel("label");
    ASSERT_NE(label, nullptr);
    struct Case {
        const char* flags;
        const char* pivot;
    };
    // Center wins over right or bottom (0.5), and an axis with no anchor flag reads 0. Without a
    // font, baseline reads 1 like bottom. Alignment and monospaced flags move no pivot.
    const Case cases[] = {
        {"TEXTLAYOUT_HRIGHT + TEXTLAYOUT_VBOTTOM", "1 1"},
        {"TEXTLAYOUT_HCENTER + TEXTLAYOUT_HRIGHT", "0.5 0"},
        {"TEXTLAYOUT_HLEFT + TEXTLAYOUT_VTOP", "0 0"},
        {"TEXTLAYOUT_VCENTER + TEXTLAYOUT_VBOTTOM", "0 0.5"},
        {"TEXTLAYOUT_VBOTTOM + TEXTLAYOUT_VBASELINE", "0 1"},
        {"TEXTLAYOUT_VBASELINE", "0 1"}, // no font
        {"TEXTLAYOUT_ALIGNRIGHT + TEXTLAYOUT_MONOSPACED", "0 0"},
    };
    for (const Case& c : cases) {
        // Each setFlags replaces the flags, so the cases do not add up: HLEFT + VTOP after the
        // earlier rows gives 0 0.
        EXPECT_EQ(exec(std::string("label:setFlags(") + c.flags + ")"), "");
        EXPECT_EQ(lua("label:getPivot()"), c.pivot) << c.flags;
    }

    // Line height 32, base 24: the baseline at three quarters.
    FontResource font;
    fontbake::DescriptionWriter writer;
    writer.common(32, 24);
    writer.chars({{'a', 0, 0, 8, 10, 0, 0, 10}});
    // The font file is built in memory from the description bytes and a 1x1 white PNG.
    const fontbake::Bytes file = fontbake::fontFile(writer.bytes(), fontbake::whitePng({255}, 1, 1));
    ASSERT_EQ(font.loadFromMemory(file.data(), static_cast<std::uint32_t>(file.size())), 0u);
    label->setFontResource(&font);
    EXPECT_EQ(exec("label:setFlags(TEXTLAYOUT_HRIGHT + TEXTLAYOUT_VBASELINE)"), "");
    EXPECT_EQ(lua("label:getPivot()"), "1 0.75");
    // A font without a line height divides nothing.
    FontResource empty;
    label->setFontResource(&empty);
    // With no line height the baseline falls back to the bottom, so the pivot reads 1 1.
    EXPECT_EQ(lua("label:getPivot()"), "1 1");
    // The pointer is cleared before the stack fonts are destroyed when the test ends.
    label->setFontResource(nullptr);
}

TEST_F(LuaLabel, WrapWidthIsInTextScaleUnits) {
    ASSERT_NE(newLabel("label"), nullptr);
    // The width reads back divided by the current text scale and rounded: 200 at scale 2 reads
    // 100, and the same width at scale 3 reads 67.
    EXPECT_EQ(exec("label:setTextScale(2, 2) label:setWrapWidth(200)"), "");
    EXPECT_EQ(lua("label:getWrapWidth(), label:hasWordWrap()"), "100 true");
    EXPECT_EQ(exec("label:setTextScale(3, 3)"), "");
    EXPECT_EQ(lua("label:getWrapWidth(), label:getTextScale()"), "67 3 3"); // floor(66.67 + 0.5)
    // -1 turns word wrap off.
    EXPECT_EQ(exec("label:setWrapWidth(-1)"), "");
    EXPECT_EQ(lua("label:getWrapWidth(), label:hasWordWrap()"), "-1 false");
    // InfiniteWrapWidth reads back as -1, and the scale does not divide it.
    EXPECT_EQ(exec("label:setWrapWidth(InfiniteWrapWidth) label:setTextScale(1, 1)"), "");
    EXPECT_EQ(lua("label:getWrapWidth()"), "-1");
}

TEST_F(LuaLabel, StringIdsSurviveALocaleChangeUntilSetTextForgetsThem) {
    LabelComponent* attached = newLabel("attached");
    ASSERT_NE(newLabel("loose"), nullptr);
    LabelComponent* plain = newLabel("plain");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(newLabel("overwritten"), nullptr);
    WorldNode* node = worldNode();
    // Only attached sits on a node. Loose has no node, yet both follow the locale once refreshed.
    node->addComponent(attached);
    EXPECT_EQ(exec("attached:setTextFromStringId('HELLO') loose:setTextFromStringId('HELLO') "
                   "plain:setText('fixed') overwritten:setTextFromStringId('HELLO') "
                   "overwritten:setText('mine') overwritten:refreshText()"),
              "");
    EXPECT_EQ(lua("attached:getText(), loose:getText(), plain:getText(), overwritten:getText()"),
              "Hello Hello fixed mine");

    // This changes the loaded strings, but labels keep their texts until they are refreshed.
    EXPECT_EQ(exec("Localization.setLocale('fr', 'FR', 3) Localization.reloadStrings()"), "");
    EXPECT_EQ(lua("attached:getText()"), "Hello") << "texts change only when refreshed";
    EXPECT_EQ(exec("loose:refreshText()"), "");
    EXPECT_EQ(lua("attached:getText(), loose:getText()"), "Hello Bonjour");
    // Every label that holds a string id is refreshed, with or without a node. Plain and
    // overwritten hold none and keep their texts.
    EXPECT_EQ(exec("LabelComponent.refreshTextAll()"), "");
    EXPECT_EQ(lua("attached:getText(), loose:getText(), plain:getText(), overwritten:getText()"),
              "Bonjour Bonjour fixed mine");

    // A colon call passes the class table.
    EXPECT_NE(exec("LabelComponent:refreshTextAll()").find("Wrong number of parameters! Got 1, expected 0."),
              std::string::npos);
    // An unknown id gives the missing-text marker, and is kept like any other.
    EXPECT_EQ(exec("plain:setTextFromStringId('NOPE')"), "");
    EXPECT_EQ(lua("plain:getText()"), "#NO_TEXT#");
    // The number is turned into the string id "12", as the C++ check below shows.
    EXPECT_EQ(exec("plain:setTextFromStringId(12)"), "");
    EXPECT_EQ(plain->stringId, "12");
}

TEST_F(LuaLabel, TextVariables) {
    ASSERT_NE(newLabel("label"), nullptr);
    struct Case {
        const char* statement;
        const char* value;
    };
    // Rows apply in order to the same name. true and a table leave it reading nil. setIntVariable
    // turns '12' into 12.
    const Case cases[] = {
        {"", "nil"}, // never set
        {"TextVariable.setIntVariable('n', 5)", "5"},
        {"TextVariable.setVariable('n', 2.5)", "2.5"},
        {"TextVariable.setVariable('n', 'five')", "five"},
        {"TextVariable.setVariable('n', 7)", "7"},
        {"TextVariable.setVariable('n', true)", "nil"},
        {"TextVariable.setIntVariable('n', '12')", "12"},
        {"TextVariable.setVariable('n', {})", "nil"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exec(c.statement), "") << c.statement;
        EXPECT_EQ(lua("TextVariable.getVariable('n')"), c.value) << c.statement;
    }
    // type() gives "nil", so the value is a real nil and not the string "nil".
    EXPECT_EQ(lua("type(TextVariable.getVariable('fresh'))"), "nil");

    // A label follows the global value until it has its own.
    EXPECT_EQ(exec("label:setTextFromStringId('SCORE') TextVariable.setIntVariable('score', 40)"), "");
    EXPECT_EQ(lua("label:getText()"), "Score: 40");
    EXPECT_EQ(exec("label:setLocalIntVariable('score', 3)"), "");
    EXPECT_EQ(lua("label:getText()"), "Score: 3");
    EXPECT_EQ(exec("TextVariable.setIntVariable('score', 41)"), "");
    EXPECT_EQ(lua("label:getText()"), "Score: 3");
    // A value of the missing kind hands the name back to the global table.
    EXPECT_EQ(exec("label:setLocalVariable('score', nil)"), "");
    EXPECT_EQ(lua("label:getText()"), "Score: 41");
    EXPECT_EQ(exec("TextVariable.setIntVariable('score', 42)"), "");
    EXPECT_EQ(lua("label:getText()"), "Score: 42");
    // "%d" takes integers only: a number is shown as the format itself.
    EXPECT_EQ(exec("label:setLocalVariable('score', 1.5)"), "");
    EXPECT_EQ(lua("label:getText()"), "Score: %d");
}

TEST_F(LuaLabel, LayoutIsMarkedOnlyWhenSomethingChanges) {
    LabelComponent* label = newLabel("label");
    ASSERT_NE(label, nullptr);
    struct Case {
        const char* statement;
        bool marks;
    };
    const Case cases[] = {
        {"label:setMonospaced(true)", true},
        {"label:setMonospaced(true)", false},
        {"label:setMonospaced(false)", true},
        {"label:setFlags(34)", false},
        {"label:setFlags(TEXTLAYOUT_ALIGNJUSTIFY)", true},
        {"label:setCharacterSpacingOffset(0)", false},
        {"label:setCharacterSpacingOffset(-2)", true},
        {"label:setLineHeightOffset(0)", false},
        {"label:setLineHeightOffset(5)", true},
        {"label:setTextOffset(3, 4)", false},
        {"label:setTopColor(0, 0.5, 1, 0.25)", false},
        {"label:setBottomColor(0.5, 0.5, 0.5, 1)", false},
        {"label:setHasShadow(true)", false},
        {"label:setShadowColor(0, 0, 0, 0.5)", false},
        {"label:setShadowOffset(2, -2)", false},
        {"label:setText('x')", true},
        {"label:setWrapWidth(-1)", false},
        {"label:setWrapWidth(50)", true},
        {"label:setTextScale(1, 2)", false},
        {"label:setFontResource(nil)", false},
    };
    for (const Case& c : cases) {
        // Clearing the flag first means each row measures only its own setter.
        label->layout.dirty = false;
        // A value equal to the current one marks nothing. setFlags(34) and setWrapWidth(-1) repeat
        // the defaults. Colors, shadows, offsets, text scale and a nil font never mark the layout
        // here.
        EXPECT_EQ(exec(c.statement), "") << c.statement;
        EXPECT_EQ(label->layout.dirty, c.marks) << c.statement;
    }
    // The values read back show that setters which left the layout unmarked still stored their
    // values.
    EXPECT_EQ(lua("label:isMonospaced(), label:getFlags()"), "false 1024");
    EXPECT_EQ(lua("label:getCharacterSpacingOffset(), label:getLineHeightOffset()"), "-2 5");
    EXPECT_EQ(lua("label:getTextOffset()"), "3 4");
    EXPECT_EQ(lua("label:getTopColor()"), "0 0.5 1 0.25");
    EXPECT_EQ(lua("label:getBottomColor()"), "0.5 0.5 0.5 1");
    EXPECT_EQ(lua("label:hasShadow(), label:getShadowColor()"), "true 0 0 0 0.5");
    EXPECT_EQ(lua("label:getShadowOffset()"), "2 -2");
    EXPECT_EQ(lua("label:getText(), label:getTextScale()"), "x 1 2");
}

TEST_F(LuaLabel, BadArgumentsRaise) {
    ASSERT_NE(newLabel("label"), nullptr);
    // A component of type 0 gives a non-label object for the invalid-object-type rows.
    EXPECT_EQ(exec("sprite = createComponentFromType(0)"), "");
    // Colon calls count self, so setTextScale(2) gets 2 arguments of the 3 it needs. Dot calls
    // check their first argument as the object: nil, a table, a sprite and a string each fail
    // differently.
    const char* const cases[][2] = {
        {"label:getText(1)", "Wrong number of parameters! Got 2, expected 1."},
        {"label:setTextScale(2)", "Wrong number of parameters! Got 2, expected 3."},
        {"label:setTopColor(1, 1, 1)", "Wrong number of parameters! Got 4, expected 5."},
        {"label:setLocalVariable('a')", "Wrong number of parameters! Got 2, expected 3."},
        {"label.getText(nil)", "Lua object pointer is NULL!"},
        {"label.getText({})", "Lua object pointer is NULL!"},
        {"label.getText(sprite)", "invalid object type"},
        {"label.getText('x')", "invalid type, expected lightuserdata, got string"},
        {"label:setText({})", "string expected, got table"},
        {"label:setTextFromStringId(nil)", "string expected, got nil"},
        {"label:setFlags('x')", "number expected, got string"},
        {"label:setWrapWidth(nil)", "number expected, got nil"},
        {"label:setTextScale(1, 'y')", "number expected, got string"},
        {"label:setMonospaced(1)", "boolean expected, got number"},
        {"label:setHasShadow(nil)", "boolean expected, got nil"},
        {"label:setShadowColor(0, 0, {}, 0)", "number expected, got table"},
        {"label:setFontResource(5)", "invalid lua type! expected 7 (userdata), got 3 (number)"},
        {"label:setFontResource(io.stdout)", "invalid object type"},
        {"label:setLocalVariable({}, 1)", "string expected, got table"},
        {"label:setLocalIntVariable('a', 'b')", "number expected, got string"},
        {"TextVariable.getVariable()", "Wrong number of parameters! Got 0, expected 1."},
        {"TextVariable:getVariable('n')", "Wrong number of parameters! Got 2, expected 1."},
        {"TextVariable.setVariable('n')", "Wrong number of parameters! Got 1, expected 2."},
        {"TextVariable.setVariable(nil, 1)", "string expected, got nil"},
        {"TextVariable.setIntVariable('n', {})", "number expected, got table"},
        {"TextVariable.setVariable('n', io.stdout)", "invalid object type"},
    };
    for (const auto& c : cases) {
        const std::string result = exec(c[0]);
        // An empty message would require the call to succeed; every row here expects an error.
        if (c[1][0] == '\0') {
            EXPECT_EQ(result, "") << c[0];
        } else {
            EXPECT_NE(result.find(c[1]), std::string::npos) << c[0] << ": " << result;
        }
    }
    // Nothing changed on the way.
    EXPECT_EQ(lua("label:getText(), label:getFlags(), label:getWrapWidth(), label:hasShadow()"), " 34 -1 false");
}

} // namespace
} // namespace dwen
