/*
 * Tests the data-root helpers: building the user data prefix, registering roots into named slots,
 * joining roots with relative paths, collapsing double slashes, and creating the root folders on
 * disk. TearDown releases the roots after each test, so slots and prefix do not carry over between
 * tests.
 */
#include "engine/app/DataRoots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct DataRootsTest : ::testing::Test {
    void TearDown() override { dwen::releaseDataRoots(); }

    // The program's three roots behind the given prefix, in its order and slots.
    void RegisterProgramRoots(const std::string& prefix) {
        dwen::setUserDataPrefix(prefix);
        // The prefix is set before any root is registered. registerDataRoot returns the index that
        // each named slot then holds, and the profile root ends up at index 2.
        dwen::setDataRootSlot(dwen::kDataRootSystem, dwen::registerDataRoot("/usr/share/dwen-libs/sysdata/"));
        dwen::setDataRootSlot(dwen::kDataRootBootApp, dwen::registerDataRoot("./bootapp"));
        dwen::setDataRootSlot(dwen::kDataRootProfile, dwen::registerDataRoot("/var/lib/tamsel/profiles/0//lobbane/"));
    }
};

TEST_F(DataRootsTest, UserDataPrefixGetsOneSlash) {
    std::string prefix;
    // Exactly one "/" is appended, even when the value already ends with one. 254 characters plus
    // the slash gives 255, and a 255-character value, which would need 256, is refused rather than
    // cut.
    ASSERT_EQ(dwen::makeUserDataPrefix("/srv/x", prefix), 0u);
    EXPECT_EQ(prefix, "/srv/x/");
    ASSERT_EQ(dwen::makeUserDataPrefix("/data/", prefix), 0u);
    EXPECT_EQ(prefix, "/data//");
    ASSERT_EQ(dwen::makeUserDataPrefix(std::string(254, 'a').c_str(), prefix), 0u);
    EXPECT_EQ(prefix.size(), 255u);
    // No silent cut: a value without room for its "/" is refused.
    EXPECT_EQ(dwen::makeUserDataPrefix(std::string(255, 'a').c_str(), prefix), 0x80000007u);
}

TEST_F(DataRootsTest, PathsUnderAUserDataFolderAreCreatedAndCollapsed) {
    char pattern[] = "/tmp/dwen_roots_XXXXXX";
    // mkdtemp fills in the XXXXXX and creates the folder, which is why the pattern has to be a
    // writable array.
    const std::string folder = mkdtemp(pattern);
    RegisterProgramRoots(folder + "/");

    // makeDataPath collapses each "//" in the joined path, while makeDataRootPath by index keeps
    // them. "./bootapp" stays as written in the path, yet its folder appears on disk as
    // folder/bootapp.
    EXPECT_EQ(dwen::makeDataPath(dwen::kDataRootSystem, "/shaders"), folder + "/usr/share/dwen-libs/sysdata/shaders");
    EXPECT_EQ(dwen::makeDataPath(dwen::kDataRootProfile, "/save/"), folder + "/var/lib/tamsel/profiles/0/lobbane/save/");
    EXPECT_EQ(dwen::makeDataRootPath(2, "/save/"), folder + "//var/lib/tamsel/profiles/0//lobbane//save/");
    EXPECT_EQ(dwen::makeDataPath(dwen::kDataRootBootApp, ""), folder + "/./bootapp");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/usr/share/dwen-libs/sysdata"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/var/lib/tamsel/profiles/0/lobbane"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/bootapp"));
    std::filesystem::remove_all(folder);
}

TEST_F(DataRootsTest, DoubleSlashPrefixIsKeptInRootPathsAndCollapsedInDataPaths) {
    // The prefix is taken as given, so its double slash survives in root paths and disappears only
    // through collapseDoubleSlashes.
    dwen::setUserDataPrefix("/data//");
    EXPECT_EQ(dwen::makeDataRootPath(0, "x"), "/data//x");
    EXPECT_EQ(dwen::collapseDoubleSlashes("/data//usr/share/dwen-libs/sysdata//shaders"),
              "/data/usr/share/dwen-libs/sysdata/shaders");
}

} // namespace
