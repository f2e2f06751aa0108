/*
 * Pins menu start-up text: menuDataText is compared byte for byte with fixture Lua files,
 * escapeLuaString and titleListKey are checked against input/output tables, and menuArguments and
 * startMenu run on Mcp objects built from Settings.
 */
#include "mcp/MenuDataFile.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "mcp/Mcp.h"
#include "mcp/MenuStart.h"
#include "TitleDatabaseTestSupport.h"

namespace zund::tamsel {
namespace {

using mcp_test::TemporaryDirectory;

// TEST_SOURCE_ROOT must be a string literal, since it is joined to the path at compile time; the
// joined path is made absolute once, at static initialisation.
const std::string kFixtures = std::filesystem::absolute(TEST_SOURCE_ROOT "/mcp/tests/fixtures");

// The context of the golden files: three listed titles, one without an entry, one whose key is no Lua name.
Mcp goldenContext(bool singleChild) {
    Settings settings;
    settings.singleChild = singleChild;
    settings.commandFile = "/var/run/tamsel/command";
    settings.userLangFile = "/data/user/lang";
    Mcp mcp(settings);
    mcp.titleIds = {"AB-12", "X-1", "9Z", "end"};
    mcp.titleEntries["AB-12"] = "game_code='AB-12',title='MSG_AB_12',";
    mcp.titleEntries["9Z"] = "game_code='9Z',title='MSG_9Z',";
    mcp.titleEntries["end"] = "game_code='end',title='MSG_end',";
    mcp.title_id = "AB-12";
    mcp.returnCode = -139;
    mcp.lastShutdownReason = "auto";
    mcp.autoShutdownDelay = 3600;
    mcp.command = "start-game";
    return mcp;
}

// The descriptor numbers are printed into the text, so wait -1, start 6 and finish 7 must match
// what both fixtures hold; the two calls differ only in singleChild.
TEST(MenuDataFile, GoldenBytes) {
    process::TransitionEvents events;
    events.wait = -1;
    events.start = 6;
    events.finish = 7;
    EXPECT_EQ(menuDataText(goldenContext(false), events), mcp_test::readFile(kFixtures + "/menu_data.lua"));
    EXPECT_EQ(menuDataText(goldenContext(true), events),
              mcp_test::readFile(kFixtures + "/menu_data_single_child.lua"));
    events.start = events.finish = -1;
}

// With no titles the text opens with an empty table; the 18 compared characters are that table and
// its closing newline.
TEST(MenuDataFile, NoTitles) {
    Mcp mcp{Settings{}};
    mcp.settings.singleChild = true;
    const std::string text = menuDataText(mcp, process::TransitionEvents{});
    EXPECT_EQ(text.substr(0, 18), "titles_list = {\n}\n");
}

// Apostrophes, backslashes, control bytes and DEL become Lua decimal escapes, in shortest form
// unless a digit follows; then three digits stop Lua reading the digit into the escape: "'1" gives
// \0391, but "Don't" gives Don\39t. Bytes from 0x80, double quotes and ]] pass unchanged.
TEST(MenuDataFile, EscapeLuaString) {
    const std::pair<std::string, std::string> rows[] = {
        {"plain text", "plain text"},
        {"Don't", "Don\\39t"},
        {"'1", "\\0391"},
        {"a\\b", "a\\92b"},
        {"\\1", "\\0921"},
        {"cr\rlf\n", "cr\\13lf\\10"},
        {std::string("nul\0x", 5), "nul\\0x"},
        {"del\x7f", "del\\127"},
        {"]]--[[", "]]--[["},
        {"caf\xc3\xa9 \xe3\x81\x82", "caf\xc3\xa9 \xe3\x81\x82"},
        {"\"q\"", "\"q\""},
    };
    for (const auto& [input, expected] : rows) EXPECT_EQ(escapeLuaString(input), expected) << "input " << input;
}

// Ids usable as Lua names stay bare, a dash becoming an underscore; a leading digit, a keyword
// such as end, a dot or the empty id give a ['...'] key escaped like escapeLuaString.
TEST(MenuDataFile, TitleListKeys) {
    const std::pair<const char*, const char*> rows[] = {
        {"AB-12", "AB_12"}, {"_a1", "_a1"},      {"9Z", "['9Z']"},     {"end", "['end']"},
        {"a.b", "['a.b']"}, {"x']y", "['x\\39]y']"}, {"", "['']"},
    };
    for (const auto& [id, key] : rows) EXPECT_EQ(titleListKey(id), key) << "id " << id;
}

// menuExec is split at spaces outside double quotes, which stay in the word; each appended value
// stays one word, even the empty gui and the path with a space.
TEST(MenuStart, ArgumentsKeepEachValueOneWord) {
    Settings settings;
    settings.menuExec = "/usr/bin/dwen-launch --bootapp=\"/menu app\"";
    settings.gui = "";
    settings.menuLuaFile = "/tmp/menu data.lua";
    Mcp mcp(settings);
    mcp.locale.language = "fr";
    mcp.locale.territory = "FR";
    const std::vector<std::string> expected = {"/usr/bin/dwen-launch", "--bootapp=\"/menu app\"", "--ui", "",
                                               "--script-file", "/tmp/menu data.lua", "--language", "fr",
                                               "--region", "FR"};
    EXPECT_EQ(menuArguments(mcp), expected);
}

// The data file's directory does not exist, so writing fails and startMenu returns 0 with no child
// started.
TEST(MenuStart, UnwritableDataFileStartsNothing) {
    TemporaryDirectory directory;
    Settings settings = mcp_test::settingsIn(directory);
    settings.menuLuaFile = directory / "missing/menu.lua";
    settings.menuExec = "/bin/true";
    settings.errorStartupFailed = "startup.img";
    Mcp mcp(settings);
    EXPECT_EQ(startMenu(mcp), 0);
    EXPECT_LT(mcp.menuChild.pid, 0);
    EXPECT_EQ(mcp.errorImage, "startup.img");
}

TEST(MenuStart, StartsTheMenuWithItsDescriptors) {
    TemporaryDirectory directory;
    Settings settings = mcp_test::settingsIn(directory);
    settings.menuExec = "/bin/true";
    settings.quietChildren = true;
    Mcp mcp(settings);
    ASSERT_EQ(startMenu(mcp), 1);
    EXPECT_EQ(mcp.menuChild.events.wait, -1);
    EXPECT_GE(mcp.menuChild.events.start, 0);
    const std::string text = mcp_test::readFile(settings.menuLuaFile);
    // The start descriptor number written to the file must equal the one kept in menuChild.
    EXPECT_NE(text.find("WAIT_TRANSITION_FD=-1\nSTART_TRANSITION_FD=" + std::to_string(mcp.menuChild.events.start) +
                        "\n"),
              std::string::npos)
        << text;
    // Reaps the /bin/true child so it is not left a zombie.
    mcp.menuChild.wait();
}

} // namespace
} // namespace zund::tamsel
