/*
 * Exercises the Lua Localization table against a localization that SetUp builds over two temporary
 * string files, with PLAY as "Start" in en and "Jouer" in fr. run wraps a chunk in a table
 * constructor and returns its results joined with "|", or the error text. Tests read and switch
 * the locale, reload strings to see which text getText returns, call the user-locale functions
 * with output captured, and check that bad arguments raise while the locale stays unchanged.
 */
#include "engine/lua/ScriptApi.h"
#include "engine/lua/tests/ScriptObjectFixture.h"
#include "engine/resources/localization/Localization.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace dwen {
namespace {

// A localization over en and fr string files, with the "Localization" closures bound to it.
class LuaLocalization : public testing::ScriptObjectTest {
protected:
    void SetUp() override {
        ScriptObjectTest::SetUp();
        char pattern[] = "/tmp/dwen-lua-locale-XXXXXX";
        // mkdtemp rewrites pattern in place; root_ keeps a copy.
        root_ = mkdtemp(pattern);
        for (const auto& [language, text] : {std::pair{"en", "Start"}, std::pair{"fr", "Jouer"}}) {
            std::filesystem::create_directories(root_ + "/" + language);
            std::ofstream(root_ + "/" + language + "/strings.json") << R"({"strings": {"PLAY": ")" << text << "\"}}";
        }
        createLocalization();
        g_localization->rootPath = root_;
        g_localization->stringFilePath = "strings.json";
        g_localization->pathFormats = {String("<LANGUAGE>")};
        // The locale is set before reloadStrings, so the en file is the one loaded first.
        g_localization->setLocale(Locale{String("en"), String("GB"), 3});
        ASSERT_EQ(g_localization->reloadStrings(), 0u);
        lua::registerLocalizationModule(state_);
    }
    void TearDown() override {
        g_localization->clear();
        destroyLocalization();
        std::filesystem::remove_all(root_);
        ScriptObjectTest::TearDown();
    }
    // The chunk's results joined with "|", or "error: <message>".
    std::string run(const std::string& chunk) {
        // The results are collected in a table constructor, so a call that returns nothing yields
        // "".
        const std::string wrapped = "local r = {" + chunk + "} for i = 1, #r do r[i] = tostring(r[i]) end "
                                    "return table.concat(r, '|')";
        if (luaL_dostring(state_, wrapped.c_str()) != 0) {
            std::string error = std::string("error: ") + lua_tostring(state_, -1);
            lua_settop(state_, 0);
            return error;
        }
        std::string result = lua_tostring(state_, -1);
        lua_settop(state_, 0);
        return result;
    }
    std::string root_;
};

TEST_F(LuaLocalization, LocaleStringsAndText) {
    EXPECT_EQ(run("Localization.getLocale()"), "en|GB|3");
    EXPECT_EQ(run("Localization.getText('PLAY')"), "Start");
    // Stored only: the texts change with reloadStrings.
    EXPECT_EQ(run("Localization.setLocale('fr', 'FR', 3)"), "");
    EXPECT_EQ(run("Localization.getLocale()"), "fr|FR|3");
    EXPECT_EQ(run("Localization.getText('PLAY')"), "Start");
    // reloadStrings returns 0, printed as "0", and only then does getText return the fr text.
    EXPECT_EQ(run("Localization.reloadStrings()"), "0");
    EXPECT_EQ(run("Localization.getText('PLAY')"), "Jouer");
    EXPECT_EQ(run("Localization.getText('MSG_MISSING')"), "#NO_TEXT#");
    // The number 12 is read as the country "12", and the non-number 'x' reads as 0.
    EXPECT_EQ(run("Localization.setLocale('en', 12, 'x')"), "");
    EXPECT_EQ(run("Localization.getLocale()"), "en|12|0");
    ::testing::internal::CaptureStdout();
    // Both functions print an unimplemented notice. The user locale reads as empty strings and 0,
    // and useUserLocale installs it.
    EXPECT_EQ(run("Localization.getUserLocale()"), "||0");
    EXPECT_EQ(run("Localization.useUserLocale()"), "");
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(run("Localization.getLocale()"), "||0");
    // The first notice at offset 0 comes from getUserLocale. Searching from offset 10 finds the
    // second notice, from useUserLocale.
    EXPECT_EQ(printed.find("Unimplemented function: 'getUserLocale'!"), 0u);
    EXPECT_NE(printed.find("Unimplemented function", 10), std::string::npos);
}

TEST_F(LuaLocalization, BadArguments) {
    const char* const cases[][2] = {
        {"Localization.setLocale({}, 'FR', 1)", "string expected, got table"},
        {"Localization.setLocale('fr', nil, 1)", "string expected, got nil"},
        {"Localization.setLocale('fr', 'FR')", "Wrong number of parameters! Got 2, expected 3."},
        {"Localization.getText(true)", "string expected, got boolean"},
        {"Localization:getLocale()", "Wrong number of parameters! Got 1, expected 0."},
    };
    for (const auto& test : cases) {
        const std::string got = run(test[0]);
        EXPECT_NE(got.find(test[1]), std::string::npos) << test[0] << " gave " << got;
    }
    // Every failed call left the locale at en, GB, 3.
    EXPECT_EQ(run("Localization.getLocale()"), "en|GB|3");
}

} // namespace
} // namespace dwen
