/*
 * Tests the localization object against string files written into a fresh temporary directory per
 * test. They cover the order in which locale directories are tried, the region placeholder, the
 * result codes of missing and malformed files, and how repeated loads and clear treat the three
 * maps. They also cover region code parsing and the user-locale message.
 */
#include "engine/resources/localization/Localization.h"

#include "engine/scene/tests/EngineDataFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace dwen {
namespace {

constexpr const char* kFullFile = R"({
  "strings": {"HELLO": "Hello", "BYE": "Bye"},
  "modifiers": {"HELLO": [{"groupName": "g", "name": "colour", "params": {"r": "1", "g": "0.5"}}]},
  "exploded_strings": {"SCORE": [{"type": "text", "value": "Score: "},
                                  {"type": "var", "name": "points", "format": "%d"}]}
})";

class LocalizationTest : public testing::EngineDataTest {
protected:
    void SetUp() override {
        EngineDataTest::SetUp();
        char pattern[] = "/tmp/dwen-strings-XXXXXX";
        // mkdtemp replaces the trailing X characters in place, so pattern afterwards holds the
        // directory that was actually created.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        localization_.rootPath = root_.c_str();
        // writeStrings always writes this same file name, so every locale directory holds a file
        // that reloadStrings can find.
        localization_.stringFilePath = "strings.json";
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + root_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        owned_.reset(); // its containers go back to the global allocator before the fixture clears it
        EngineDataTest::TearDown();
    }

    // Writes a string file into a locale directory ("" for the root itself).
    void writeStrings(const std::string& directory, const std::string& content) {
        std::string folder = root_;
        if (!directory.empty()) {
            folder += "/" + directory;
            ::mkdir(folder.c_str(), 0777);
        }
        // The temporary stream is flushed and closed at the end of this statement, before any load
        // reads the file.
        std::ofstream(folder + "/strings.json") << content;
    }
    void setLocale(const char* language, const char* country, std::int32_t region) {
        localization_.setLocale(Locale{String(language), String(country), region});
    }

    std::string root_;
    // Made empty (no allocation) with the fixture, destroyed in TearDown while the allocator is still set.
    std::optional<Localization> owned_;
    // owned_ is declared before this member, so the optional already exists when emplace runs
    // during construction.
    Localization& localization_ = owned_.emplace();
};

TEST_F(LocalizationTest, FormatsAreTriedInOrderThenTheRoot) {
    localization_.pathFormats = {String("<LANGUAGE>_<COUNTRY>"), String("<LANGUAGE>")};
    setLocale("en", "US", 2);
    writeStrings("", R"({"strings":{"WHO":"root"}})");
    // Neither en_US nor en exists yet, so both formats are skipped and the file in the root is
    // loaded.
    EXPECT_EQ(localization_.reloadStrings(), 0u);
    EXPECT_STREQ(localization_.getText("WHO"), "root");

    // clear comes before the reload, so the old "root" text cannot stay visible if the en file
    // fails to load.
    writeStrings("en", R"({"strings":{"WHO":"en"}})");
    localization_.clear();
    EXPECT_EQ(localization_.reloadStrings(), 0u);
    EXPECT_STREQ(localization_.getText("WHO"), "en");

    // Placeholders are replaced, then the directory is lower-cased.
    writeStrings("en_us", R"({"strings":{"WHO":"en_us"}})");
    localization_.clear();
    EXPECT_EQ(localization_.reloadStrings(), 0u);
    EXPECT_STREQ(localization_.getText("WHO"), "en_us");
}

TEST_F(LocalizationTest, AFileWithoutStringsFailsAndTheNextFormatIsTried) {
    localization_.pathFormats = {String("<LANGUAGE>_<COUNTRY>"), String("<LANGUAGE>")};
    setLocale("en", "US", 0);
    writeStrings("en_us", R"({"other":{}})");
    writeStrings("en", R"({"strings":{}})");
    // A file without "strings" gives the same code as the missing-field rows in
    // BadFilesStopWithTheirCode.
    EXPECT_EQ(localization_.loadStringFile((root_ + "/en_us/strings.json").c_str()), 0x8064000du);
    // The en_us file fails, so loading falls through to en, whose empty string map loads
    // successfully and leaves ANY with no text.
    EXPECT_EQ(localization_.reloadStrings(), 0u);
    EXPECT_STREQ(localization_.getText("ANY"), "#NO_TEXT#");
}

TEST_F(LocalizationTest, RegionPlaceholder) {
    localization_.pathFormats = {String("<REGION>")};
    writeStrings("jpn", R"({"strings":{"WHO":"jpn"}})");
    writeStrings("", R"({"strings":{"WHO":"root"}})");
    setLocale("", "", 0); // empty directory: skipped, the root loads
    EXPECT_EQ(localization_.reloadStrings(), 0u);
    EXPECT_STREQ(localization_.getText("WHO"), "root");
    // Region 1 becomes "JPN", which is lower-cased to the jpn directory. No clear is needed here
    // because loading replaces the WHO text.
    setLocale("", "", 1);
    EXPECT_EQ(localization_.reloadStrings(), 0u);
    EXPECT_STREQ(localization_.getText("WHO"), "jpn");
    setLocale("", "", 99); // outside the table: the empty code
    localization_.clear();
    EXPECT_EQ(localization_.reloadStrings(), 0u);
    EXPECT_STREQ(localization_.getText("WHO"), "root");
}

TEST_F(LocalizationTest, NothingLoadsGivesTheLastCode) {
    localization_.pathFormats = {String("<LANGUAGE>")};
    setLocale("fr", "FR", 3);
    // With no file anywhere, the not-found code is the last one seen. Once a root file exists, the
    // root's parse failure is returned instead, the same code the empty file gives in
    // BadFilesStopWithTheirCode.
    EXPECT_EQ(localization_.reloadStrings(), zund::kResultNotFound);
    writeStrings("", "{not json");
    EXPECT_EQ(localization_.reloadStrings(), 0x8064000cu);
}

TEST_F(LocalizationTest, ReadsStringsModifiersAndExplodedStrings) {
    writeStrings("", kFullFile);
    const std::string file = root_ + "/strings.json";
    ASSERT_EQ(localization_.loadStringFile(file.c_str()), 0u);
    EXPECT_STREQ(localization_.getText("HELLO"), "Hello");
    // SCORE appears only among the exploded strings, so it has no plain text.
    EXPECT_STREQ(localization_.getText("SCORE"), "#NO_TEXT#");
    const Identifier hello = g_identifierTable->intern("HELLO");
    const Identifier score = g_identifierTable->intern("SCORE");
    ASSERT_EQ(localization_.modifiers().at(hello).size(), 1u);
    const LocalizedModifier& modifier = localization_.modifiers().at(hello)[0];
    EXPECT_EQ(modifier.groupName, "g");
    EXPECT_EQ(modifier.name, "colour");
    EXPECT_EQ(modifier.parameters.at(String("g")), "0.5");
    const Vector<ExplodedStringPart>& parts = localization_.explodedStrings().at(score);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].kind, ExplodedStringPart::Literal);
    EXPECT_EQ(parts[0].text, "Score: ");
    EXPECT_EQ(parts[1].kind, ExplodedStringPart::Variable);
    EXPECT_EQ(parts[1].text, "points");
    EXPECT_EQ(parts[1].format, "%d");

    // A second load without a clear replaces strings and modifiers but adds exploded parts.
    ASSERT_EQ(localization_.loadStringFile(file.c_str()), 0u);
    EXPECT_EQ(localization_.strings().size(), 2u);
    EXPECT_EQ(localization_.modifiers().at(hello).size(), 1u);
    EXPECT_EQ(localization_.explodedStrings().at(score).size(), 4u);

    localization_.clear();
    EXPECT_TRUE(localization_.strings().empty());
    EXPECT_TRUE(localization_.explodedStrings().empty());
    EXPECT_EQ(localization_.stringFilePath, "strings.json");
}

TEST_F(LocalizationTest, BadFilesStopWithTheirCode) {
    struct Case {
        const char* content;
        zund::Result result;
    } cases[] = {
        {R"({"strings":[]})", 0x8064000e},
        {R"({"strings":{"A":"a","B":3}})", 0x8064000e},
        {R"({"strings":{},"modifiers":[]})", 0x8064000e},
        {R"({"strings":{},"modifiers":{"A":{}}})", 0x8064000e},
        {R"({"strings":{},"modifiers":{"A":[{"groupName":"g","name":"n"}]}})", 0x8064000d},
        {R"({"strings":{},"modifiers":{"A":[{"groupName":"g","name":"n","params":{"k":1}}]}})", 0x8064000e},
        {R"({"strings":{},"exploded_strings":{"A":[{"type":"text"}]}})", 0x8064000d},
        {R"({"strings":{},"exploded_strings":{"A":[{"type":"var","name":"n","format":3}]}})", 0x8064000e},
        {R"({"strings":{},"exploded_strings":{"A":[7]}})", 0x8064000e},
        {R"([1,2])", 0x8064000e},
        {"", 0x8064000c},
    };
    for (const Case& row : cases) {
        // Each row overwrites the same file, and the fixture's maps are not cleared between rows.
        writeStrings("", row.content);
        EXPECT_EQ(localization_.loadStringFile((root_ + "/strings.json").c_str()), row.result) << row.content;
    }
    // The ids read before a failing one keep their texts.
    localization_.clear();
    writeStrings("", R"({"strings":{"A":"a","B":3}})");
    localization_.loadStringFile((root_ + "/strings.json").c_str());
    EXPECT_STREQ(localization_.getText("A"), "a");
}

TEST_F(LocalizationTest, RegionCodesAndTheUserLocale) {
    struct Case {
        const char* code;
        std::int32_t region;
    } cases[] = {{"", 0},    {"JPN", 1}, {"USA", 2}, {"EUR", 3}, {"AUS", 4}, {"CHN", 5},
                 {"KOR", 6}, {"TWN", 7}, {"usa", 0}, {"US", 0},  {"USAX", 0}};
    for (const Case& row : cases) {
        // Matching is exact and case-sensitive: "usa", "US" and "USAX" all fall back to 0.
        EXPECT_EQ(parseRegionCode(row.code), row.region) << row.code;
        // The round trip from region to code is checked only for the seven known codes.
        if (row.region != 0) {
            EXPECT_STREQ(regionCodeText(row.region), row.code);
        }
    }
    ::testing::internal::CaptureStdout();
    const Locale locale = localization_.getUserLocale();
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "Unimplemented function: 'getUserLocale'!\nFile: "
                      "'dwenframework/localization/dwen_localization'\nLine: 251\n");
    EXPECT_TRUE(locale.language.empty());
    EXPECT_TRUE(locale.country.empty());
    EXPECT_EQ(locale.region, 0);
}

} // namespace
} // namespace dwen
