/*
 * Tests title loading: loadTitles scans the games folder's subdirectories into titleIds and fills
 * titleEntries, titleExec and titlePath from each title's desktop file, with entries kept as Lua
 * table text. listFiles, used for media lists, is checked on its own.
 */
#include "mcp/TitleDatabase.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "mcp/EntryText.h"
#include "mcp/Mcp.h"
#include "TitleDatabaseTestSupport.h"

namespace zund::tamsel {
namespace {

using mcp_test::addTitle;
using mcp_test::TemporaryDirectory;

constexpr const char* kExecOnly = "[Desktop Entry]\nExec=run\n";

// The entry text loadTitles builds from an Exec-only desktop file: id goes into game_code and key
// into the MSG_ title, all other fields at their defaults.
std::string defaultEntry(const std::string& id, const std::string& key) {
    return "game_code='" + id + "',title='MSG_" + key +
           "',players=1,simultaneous=0,myplay_demo_time=nil,test_id=0,test_status='',"
           "release_date='1970/01/01',save_count=1,raw_title='',sort_raw_title='',sort_raw_publisher='',"
           "copyright='" + std::string(kDefaultCopyright) + "',thumbnail='',pixel_images={},autoplay={},superplay={},";
}

TEST(TitleDatabase, ListsVisibleDirectoriesOnly) {
    TemporaryDirectory directory;
    Mcp mcp(mcp_test::settingsIn(directory));
    addTitle(directory, "A", kExecOnly);
    // Hidden directories and plain files in the games folder are skipped; only visible
    // subdirectories become titles.
    addTitle(directory, ".hidden", kExecOnly);
    directory.write("games/B.desktop", kExecOnly);
    ASSERT_TRUE(loadTitles(mcp));
    EXPECT_EQ(mcp.titleIds, std::vector<std::string>{"A"});
    EXPECT_EQ(mcp.titleEntries.size(), 1u);
}

TEST(TitleDatabase, TitleWithoutUsableEntryIsListedWithoutEntry) {
    TemporaryDirectory directory;
    Mcp mcp(mcp_test::settingsIn(directory));
    // A title without a desktop file, or whose file lacks a Desktop Entry group, is still listed
    // but gets no entry, exec or path.
    addTitle(directory, "X-1", nullptr);
    addTitle(directory, "Y", "[Other Group]\nExec=run\n");
    ASSERT_TRUE(loadTitles(mcp));
    // titleIds order follows the folder listing, so it is sorted before comparing.
    std::sort(mcp.titleIds.begin(), mcp.titleIds.end());
    EXPECT_EQ(mcp.titleIds, (std::vector<std::string>{"X-1", "Y"}));
    EXPECT_TRUE(mcp.titleEntries.empty());
    EXPECT_TRUE(mcp.titleExec.empty());
    EXPECT_TRUE(mcp.titlePath.empty());
}

TEST(TitleDatabase, ExecOnlyEntryGivesDefaultsAndDashKey) {
    TemporaryDirectory directory;
    Mcp mcp(mcp_test::settingsIn(directory));
    addTitle(directory, "AB-12", kExecOnly);
    ASSERT_TRUE(loadTitles(mcp));
    // The dash is turned into an underscore in the title key only; game_code keeps AB-12, and a
    // missing Path gives an empty path.
    EXPECT_EQ(mcp.titleEntries.at("AB-12"), defaultEntry("AB-12", "AB_12"));
    EXPECT_EQ(mcp.titleExec.at("AB-12"), "run");
    EXPECT_EQ(mcp.titlePath.at("AB-12"), "");
}

TEST(TitleDatabase, FullEntryAndMediaLists) {
    TemporaryDirectory directory;
    Mcp mcp(mcp_test::settingsIn(directory));
    // Name becomes raw_title and Icon becomes thumbnail; text values are escaped like
    // escapeLuaString, so it's becomes it\39s.
    const std::string title = addTitle(directory, "ZZ",
                                       "[Desktop Entry]\nName=Don't Stop\nExec=/bin/launch /g/ZZ.vxrom\n"
                                       "Path=/work/ZZ\nIcon=/g/ZZ/icon.png\n"
                                       "[X-TAMSEL Game]\nTestID=7\nStatus=it's ok\nPlayers=2\n"
                                       "ReleaseDate=1991/11/21\nSaveCount=3\nCopyright=(c) Maker\n"
                                       "Simultaneous=1\nMyPlayDemoTime=30\nSortRawTitle=Dont\n"
                                       "SortRawPublisher=Maker\n");
    // c.png is a directory and b.txt has another suffix, so pixel_images lists only a.png, as a
    // full path under the games folder.
    std::filesystem::create_directories(title + "/pixelart/c.png");
    std::filesystem::create_directories(title + "/autoplay");
    directory.write("games/ZZ/pixelart/a.png", "");
    directory.write("games/ZZ/pixelart/b.txt", "");
    directory.write("games/ZZ/autoplay/1.inputs", "");
    ASSERT_TRUE(loadTitles(mcp));
    const std::string& games = mcp.settings.gamesFolder;
    EXPECT_EQ(mcp.titleEntries.at("ZZ"),
              "game_code='ZZ',title='MSG_ZZ',players=2,simultaneous=1,myplay_demo_time=30,test_id=7,"
              "test_status='it\\39s ok',release_date='1991/11/21',save_count=3,raw_title='Don\\39t Stop',"
              "sort_raw_title='Dont',sort_raw_publisher='Maker',copyright='(c) Maker',thumbnail='/g/ZZ/icon.png',"
              "pixel_images={'" + games + "/ZZ/pixelart/a.png',},autoplay={'" + games +
              "/ZZ/autoplay/1.inputs',},superplay={},");
    EXPECT_EQ(mcp.titleExec.at("ZZ"), "/bin/launch /g/ZZ.vxrom");
    EXPECT_EQ(mcp.titlePath.at("ZZ"), "/work/ZZ");
}

TEST(TitleDatabase, NonIntegerNumbersTakeDefaults) {
    struct Row {
        const char* value;
        const char* players;
        const char* demoTime;
    };
    // Players and MyPlayDemoTime take only a whole integer, negatives included; words, trailing
    // text, decimals and values too large to hold fall back to 1 and nil.
    const Row rows[] = {{"2", "2", "2"},           {"-1", "-1", "-1"}, {"two", "1", "nil"},
                        {"1;os.exit()", "1", "nil"}, {"1.5", "1", "nil"}, {"nil", "1", "nil"},
                        {"99999999999999999999", "1", "nil"}};
    for (const Row& row : rows) {
        TemporaryDirectory directory;
        Mcp mcp(mcp_test::settingsIn(directory));
        const std::string desktop = std::string("[Desktop Entry]\nExec=run\n[X-TAMSEL Game]\nPlayers=") + row.value +
                                    "\nMyPlayDemoTime=" + row.value + "\n";
        addTitle(directory, "T", desktop.c_str());
        ASSERT_TRUE(loadTitles(mcp));
        const std::string& entry = mcp.titleEntries.at("T");
        EXPECT_NE(entry.find(std::string(",players=") + row.players + ","), std::string::npos)
            << "value " << row.value << " entry " << entry;
        EXPECT_NE(entry.find(std::string(",myplay_demo_time=") + row.demoTime + ","), std::string::npos)
            << "value " << row.value << " entry " << entry;
    }
}

TEST(TitleDatabase, MissingGamesFolderFails) {
    TemporaryDirectory directory;
    Settings settings = mcp_test::settingsIn(directory);
    settings.gamesFolder = directory / "none";
    Mcp mcp(settings);
    // A games folder that does not exist makes loadTitles return false.
    EXPECT_FALSE(loadTitles(mcp));
}

TEST(ListFiles, SuffixTypeAndErrors) {
    TemporaryDirectory directory;
    // The suffix match is case-sensitive and needs the dot, so x.PNG and png are left out, while a
    // file named only .png counts.
    directory.write(".png", "");
    directory.write("x.png", "");
    directory.write("x.PNG", "");
    directory.write("png", "");
    // A directory whose name has the suffix is not listed.
    std::filesystem::create_directories(directory / "d.png");
    FileList list = listFiles(directory.path(), ".png");
    std::sort(list.names.begin(), list.names.end());
    EXPECT_EQ(list.result, Success);
    EXPECT_EQ(list.names, (std::vector<std::string>{".png", "x.png"}));

    const FileList missing = listFiles(directory / "missing", ".png");
    // A directory that cannot be opened gives DirectoryOpenFailed and an empty list.
    EXPECT_EQ(missing.result, DirectoryOpenFailed);
    EXPECT_TRUE(missing.names.empty());
}

} // namespace
} // namespace zund::tamsel
