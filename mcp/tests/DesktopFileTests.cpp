/*
 * Checks the desktop-entry reader against a table of small files, a few whole-file edge cases, and
 * the locale parser. Each table row is written to a fresh temporary directory, loaded with
 * DesktopFile::load under the row's Locale, and then queried through contains and get with keys
 * spelled as group, dot, key. The tests expect the value chosen for the locale to be stored under
 * the plain key name, so the suffixed names such as Name[fr_FR] read as absent. Separate tests
 * cover paths that cannot be read, a megabyte-long line followed by binary bytes, random files
 * built from the grammar's characters, and Locale::parse.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "mcp/DesktopFile.h"
#include "mcp/tests/TestFiles.h"

using zund::tamsel::DesktopFile;
using zund::tamsel::Locale;

namespace {

// One lookup to check. Presence and value are asserted separately, because an absent key must
// still read as the empty string through get.
struct ExpectedKey {
    std::string key;
    bool present;
    std::string value;
};

// One table row: the name labels failures and becomes the test name, the content is the whole
// file, and the locale is passed to load unchanged.
struct DesktopCase {
    const char* name;
    std::string content;
    Locale locale;
    std::vector<ExpectedKey> expected;
};

// Most rows start with this header so their keys land in the group named Desktop Entry.
const std::string kHeader = "[Desktop Entry]\n";

// Rows whose expectations list a key as absent with an empty value check both that contains is
// false and that get falls back to "". In the fr_CA row there is no Name[fr_CA] entry, so the
// language-only Name[fr] wins over the plain Name. In the de_DE row neither suffix matches, so the
// plain Name is kept.
std::vector<DesktopCase> desktopCases() {
    return {
        {"plain key", kHeader + "Exec=run --x\n", {}, {{"Desktop Entry.Exec", true, "run --x"}}},
        {"first definition wins",
         kHeader + "Exec=first\nExec=second\n",
         {},
         {{"Desktop Entry.Exec", true, "first"}}},
        {"blanks around equal sign",
         kHeader + "Name = Some Title\n",
         {},
         {{"Desktop Entry.Name", true, "Some Title"}}},
        {"blank instead of equal sign",
         kHeader + "Name Some Title\n",
         {},
         {{"Desktop Entry.Name", true, "Some Title"}}},
        {"double equal sign", kHeader + "Name==x\n", {}, {{"Desktop Entry.Name", true, "x"}}},
        {"colon is no separator", kHeader + "Name:x\n", {}, {{"Desktop Entry.Name", false, ""}}},
        {"tab-led key ignored", kHeader + "\tName=x\n", {}, {{"Desktop Entry.Name", false, ""}}},
        {"leading spaces skipped", kHeader + "   Name=x\n", {}, {{"Desktop Entry.Name", true, "x"}}},
        {"trailing blanks and CR kept",
         kHeader + "Name=x  \r\n",
         {},
         {{"Desktop Entry.Name", true, "x  \r"}}},
        {"comment ignored", kHeader + "#Name=x\n", {}, {{"Desktop Entry.Name", false, ""}}},
        {"key at end of line ignored", kHeader + "Name\n", {}, {{"Desktop Entry.Name", false, ""}}},
        {"empty value", kHeader + "Name=\n", {}, {{"Desktop Entry.Name", true, ""}}},
        {"value keeps inner equal signs", kHeader + "Exec=a=b\n", {}, {{"Desktop Entry.Exec", true, "a=b"}}},
        {"first header not Desktop Entry",
         "[Foo]\nName=x\n[Desktop Entry]\nName=y\n",
         {},
         {{"Desktop Entry.Name", false, ""}, {"Foo.Name", false, ""}}},
        {"keys before the first header are kept with an empty group",
         "Name=x\n[Desktop Entry]\nExec=y\n",
         {},
         {{".Name", true, "x"}, {"Desktop Entry.Exec", true, "y"}}},
        {"header with trailing text",
         "[Desktop Entry]trailing text\nName=x\n",
         {},
         {{"Desktop Entry.Name", true, "x"}}},
        {"unterminated header ignored",
         kHeader + "[X-Group\nName=x\n",
         {},
         {{"Desktop Entry.Name", true, "x"}, {"X-Group.Name", false, ""}}},
        {"later groups",
         kHeader + "[X-TAMSEL Game]\nPlayers=2\n",
         {},
         {{"X-TAMSEL Game.Players", true, "2"}}},
        {"repeated group merges",
         kHeader + "Name=a\n[X]\nK=1\n[Desktop Entry]\nExec=b\n",
         {},
         {{"Desktop Entry.Name", true, "a"}, {"Desktop Entry.Exec", true, "b"}, {"X.K", true, "1"}}},
        {"locale fr_FR picks the territory key",
         kHeader + "Name=plain\nName[fr]=fr\nName[fr_FR]=fr_FR\n",
         {"fr", "FR", "", ""},
         {{"Desktop Entry.Name", true, "fr_FR"}, {"Desktop Entry.Name[fr_FR]", false, ""}}},
        {"locale de_DE falls back to the plain key",
         kHeader + "Name=plain\nName[fr]=fr\nName[fr_FR]=fr_FR\n",
         {"de", "DE", "", ""},
         {{"Desktop Entry.Name", true, "plain"}}},
        {"locale fr_CA picks the language key",
         kHeader + "Name=plain\nName[fr]=fr\nName[fr_FR]=fr_FR\n",
         {"fr", "CA", "", ""},
         {{"Desktop Entry.Name", true, "fr"}}},
        {"codeset and modifier order",
         kHeader + "Name=plain\nName[en_US@euro]=mod\nName[en_US.UTF-8]=codeset\n",
         {"en", "US", "UTF-8", "euro"},
         {{"Desktop Entry.Name", true, "codeset"}}},
        {"localized key without plain key dropped",
         kHeader + "Name[fr]=fr\n",
         {"fr", "FR", "", ""},
         {{"Desktop Entry.Name", false, ""}, {"Desktop Entry.Name[fr]", false, ""}}},
        {"empty locale uses only the empty suffix",
         kHeader + "Name=plain\nName[]=empty\nIcon=a\nIcon[fr]=b\n",
         {},
         {{"Desktop Entry.Name", true, "empty"}, {"Desktop Entry.Icon", true, "a"}}},
        {"suffix without closing bracket ignored",
         kHeader + "Name[fr=x\n",
         {},
         {{"Desktop Entry.Name", false, ""}}},
        {"NUL byte inside a value",
         kHeader + std::string("Exec=a\0b\n", 9),
         {},
         {{"Desktop Entry.Exec", true, std::string("a\0b", 3)}}},
        {"no line feed at the end", kHeader + "Exec=x", {}, {{"Desktop Entry.Exec", true, "x"}}},
    };
}

// Lets gtest print only the row name when a parameterized case fails, instead of dumping the whole
// struct and its content bytes.
void PrintTo(const DesktopCase& c, std::ostream* out) {
    *out << c.name;
}

class DesktopFileTable : public testing::TestWithParam<DesktopCase> {};

TEST_P(DesktopFileTable, Reads) {
    const DesktopCase& c = GetParam();
    mcp_test::TemporaryDirectory directory;
    // Each case gets its own directory, so no file is left over from an earlier row.
    const DesktopFile file = DesktopFile::load(directory.write("entry.desktop", c.content), c.locale);
    for (const ExpectedKey& expected : c.expected) {
        EXPECT_EQ(file.contains(expected.key), expected.present) << c.name << ": key " << expected.key;
        // get is checked even for absent keys, to pin down the empty-string fallback.
        EXPECT_EQ(file.get(expected.key), expected.value) << c.name << ": key " << expected.key;
    }
}

// gtest accepts only letters, digits and underscores in parameter names, so every other character
// becomes '_'; for example "locale fr_FR picks the territory key" becomes
// "locale_fr_FR_picks_the_territory_key".
INSTANTIATE_TEST_SUITE_P(Cases, DesktopFileTable, testing::ValuesIn(desktopCases()),
                         [](const testing::TestParamInfo<DesktopCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A path that cannot be opened yields an empty table rather than an error, and lookups still
// return "".
TEST(DesktopFile, MissingFileGivesEmptyTable) {
    const DesktopFile file = DesktopFile::load("/nonexistent/entry.desktop", Locale());
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(file.get("Desktop Entry.Exec"), "");
}

// A directory opens but cannot be read as a file, and it must give the same empty table.
TEST(DesktopFile, DirectoryGivesEmptyTable) {
    mcp_test::TemporaryDirectory directory;
    EXPECT_TRUE(DesktopFile::load(directory.path(), Locale()).empty());
}

TEST(DesktopFile, VeryLongLinesAndBinaryNoise) {
    mcp_test::TemporaryDirectory directory;
    // A single value of 1 << 20 bytes (1048576) must come back whole, so the reader may not cap
    // line length.
    std::string content = kHeader + "Exec=" + std::string(1 << 20, 'x') + "\n";
    // Because 37 is odd, i * 37 % 256 passes through all 256 byte values in every 256 steps; the
    // 4096 steps therefore include every value 16 times, among them line feeds, NUL, '[' and ']'.
    for (int i = 0; i < 4096; ++i)
        content += char(i * 37 % 256);
    // The test expects this key to still land in Desktop Entry after the noise, so none of the
    // noise lines may be taken as a group header.
    content += "\nName=after\n";
    const DesktopFile file = DesktopFile::load(directory.write("long.desktop", content), Locale());
    EXPECT_EQ(file.get("Desktop Entry.Exec").size(), size_t(1 << 20));
    EXPECT_EQ(file.get("Desktop Entry.Name"), "after");
}

// Random files over the characters the grammar cares about: reading never fails or reads out of bounds.
TEST(DesktopFile, RandomFilesParse) {
    // Only the bytes the grammar treats specially, plus a few key characters and NUL, so short
    // random strings often form headers, keys and suffixes.
    const char alphabet[] = {'[', ']', '=', ' ', '#', '\n', '\r', '\t', 'A', 'z', '-', '.', '@', '_', '\0'};
    mcp_test::TemporaryDirectory directory;
    uint32_t seed = 99;
    size_t keys = 0;
    for (int round = 0; round < 100; ++round) {
        // Odd rounds start with a real header and even rounds do not, so both grouped keys and
        // keys before any header are exercised.
        std::string content = round % 2 ? "[Desktop Entry]\n" : "";
        for (int i = 0; i < 200; ++i) {
            // A linear congruential step with a fixed seed, so every run sees the same files; the
            // bits from 16 upward are used because the low bits of such a generator repeat
            // quickly.
            seed = seed * 1664525u + 1013904223u;
            content += alphabet[(seed >> 16) % sizeof alphabet];
        }
        // Locale "A" with territory "z" uses letters from the alphabet, so random suffixes such as
        // [A_z] can match.
        keys +=
            DesktopFile::load(directory.write("random.desktop", content), Locale{"A", "z", "", ""}).size();
    }
    // Guards against the reader rejecting everything, which would make the no-crash check empty.
    EXPECT_GT(keys, 0u) << "some random lines are keys";
}

struct LocaleCase {
    std::string text;
    Locale expected;
};

TEST(Locale, Parse) {
    const LocaleCase cases[] = {
        {"en_US.UTF-8@euro", {"en", "US", "UTF-8", "euro"}},
        {"en.UTF-8", {"en", "", "UTF-8", ""}},
        {"en@euro", {"en", "", "", "euro"}},
        {"de", {"de", "", "", ""}},
        {"", {"", "", "", ""}},
        {"fr_FR\r", {"fr", "FR\r", "", ""}},
        {"en_US@euro", {"en", "US", "", "euro"}},
        {"_US", {"", "US", "", ""}},
        {"en_US.", {"en", "US", "", ""}},
        {"en@a_b.c", {"en", "", "", "a_b.c"}},
    };
    for (const LocaleCase& c : cases) {
        const Locale actual = Locale::parse(c.text);
        // Locale is compared with ==, and on failure all four fields are printed, because the
        // default printout would not show which one differs.
        EXPECT_EQ(actual, c.expected)
            << "text '" << c.text << "' gave '" << actual.language << "' '" << actual.territory << "' '"
            << actual.codeset << "' '" << actual.modifier << "'";
    }
}

} // namespace
