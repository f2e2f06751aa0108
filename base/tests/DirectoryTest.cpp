/*
 * Tests the directory functions and DirectoryIterator on real paths inside a fresh temporary
 * directory, checking the exact Result of each call: null arguments, existing and missing targets,
 * files where directories are expected, dangling symbolic links, relative paths with dots and
 * doubled separators, and the iterator's path length limit. The fixture can move the working
 * directory into the temporary directory and puts the saved one back in TearDown, so relative-path
 * tests leave later tests unaffected.
 */
#include "base/io/Directory.h"
#include "base/io/DirectoryIterator.h"

#include "base/tests/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace zund;
using namespace zund::io;
namespace fs = std::filesystem;

class DirectoryTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Only restores when EnterDirectory ran; otherwise the working directory was never
        // changed.
        if (!savedWorkingDirectory_.empty()) {
            fs::current_path(savedWorkingDirectory_);
        }
    }
    // Runs the test from inside the temporary directory, for relative paths.
    void EnterDirectory() {
        savedWorkingDirectory_ = fs::current_path();
        fs::current_path(directory_.Path());
    }
    std::string MakeFile(const std::string& name) {
        // The name is joined under the temporary directory, and the file gets a little text so it
        // exists as a regular file.
        const std::string path = directory_ / name;
        std::ofstream(path) << "file";
        return path;
    }
    zund::testing::TemporaryDirectory directory_;
    fs::path savedWorkingDirectory_;
};

TEST_F(DirectoryTest, NullPathsAreInvalid) {
    EXPECT_EQ(CreateDirectory(nullptr), kResultInvalidArgument);
    EXPECT_EQ(CreateDirectories(nullptr), kResultInvalidArgument);
    EXPECT_EQ(DeleteFile(nullptr), kResultInvalidArgument);
    EXPECT_EQ(DirectoryExists(nullptr), kResultInvalidArgument);
    DirectoryIterator iterator;
    DirectoryEntry entry;
    EXPECT_EQ(iterator.Open(nullptr, &entry), kResultInvalidArgument);
}

TEST_F(DirectoryTest, CreateDirectory) {
    const std::string file = MakeFile("plain");
    const std::string path = directory_ / "made";
    EXPECT_EQ(CreateDirectory(path.c_str()), kResultSuccess);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(CreateDirectory(path.c_str()), kResultAlreadyExists);
    EXPECT_EQ(CreateDirectory(file.c_str()), kResultNotDirectory);
    // The parent is missing, so a single-level create fails instead of making both levels.
    EXPECT_EQ(CreateDirectory((directory_ / "missing/child").c_str()), kResultNotFound);
    const std::string dangling = directory_ / "dangling";
    ASSERT_EQ(symlink("nowhere", dangling.c_str()), 0);
    // A dangling symbolic link already holds the name and is reported as not a directory rather
    // than as existing.
    EXPECT_EQ(CreateDirectory(dangling.c_str()), kResultNotDirectory);
}

TEST_F(DirectoryTest, CreateDirectoriesRelativeAndEdgePaths) {
    EnterDirectory();
    MakeFile("plain");
    struct Row {
        const char* path;
        Result expected;
    };
    // Rows run in order on the same tree, so repeats check what happens on existing paths: a
    // directory path with a slash still succeeds, while a name with no slash gives the
    // already-exists result. Paths containing .. are refused, yet x/y is checked as made after the
    // loop, so the parts before the .. are created first.
    const Row rows[] = {
        {"a/b/c/", kResultSuccess},
        {"a/b/c/", kResultSuccess}, // a second time
        {"a/b/d", kResultSuccess},
        {"a/b/d", kResultSuccess},
        {"x/y/..", kResultInvalidArgument},
        {"..", kResultInvalidArgument},
        {"a/.", kResultSuccess},
        {"a//e", kResultSuccess},
        {"/", kResultSuccess},
        {"single", kResultSuccess},
        {"single", kResultAlreadyExists}, // without a '/', CreateDirectory's own result
        {"plain", kResultNotDirectory},
        {"plain/", kResultNotDirectory},
        {"plain/sub/deeper", kResultNotDirectory},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CreateDirectories(row.path), row.expected) << "path \"" << row.path << "\"";
    }
    // "a//e" made a/e, and x/y exists though its row was refused.
    for (const char* made : {"a/b/c", "a/b/d", "a/e", "x/y", "single"}) {
        EXPECT_TRUE(fs::is_directory(made)) << made;
    }
    // The three NotDirectory rows left the regular file as it was.
    EXPECT_TRUE(fs::is_regular_file("plain"));
}

TEST_F(DirectoryTest, CreateDirectoriesAbsolute) {
    const std::string path = directory_ / "one/two/three";
    EXPECT_EQ(CreateDirectories(path.c_str()), kResultSuccess);
    EXPECT_TRUE(fs::is_directory(path));
    // A second call on an existing absolute tree succeeds again.
    EXPECT_EQ(CreateDirectories(path.c_str()), kResultSuccess);
}

TEST_F(DirectoryTest, DeleteFile) {
    const std::string file = MakeFile("doomed");
    EXPECT_EQ(DeleteFile(file.c_str()), kResultSuccess);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(DeleteFile(file.c_str()), kResultNotFound);
    // A directory passed to DeleteFile is refused with IsDirectory and not removed.
    EXPECT_EQ(DeleteFile(directory_.Path().c_str()), kResultIsDirectory);
}

TEST_F(DirectoryTest, DirectoryExists) {
    const std::string file = MakeFile("plain");
    fs::create_directory(directory_ / "empty");
    fs::create_directory(directory_ / "links");
    ASSERT_EQ(symlink("nowhere", (directory_ / "links/dangling").c_str()), 0);
    struct Row {
        std::string path;
        Result expected;
    };
    // The dangling link inside links does not stop links counting as a directory, and a path going
    // through a regular file gives NotDirectory rather than NotFound.
    const Row rows[] = {
        {file, kResultNotDirectory},
        {directory_ / "missing", kResultNotFound},
        {directory_ / "empty", kResultSuccess},
        {directory_ / "links", kResultSuccess},
        {directory_ / "plain/below", kResultNotDirectory},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DirectoryExists(row.path.c_str()), row.expected) << row.path;
    }
}

// A directory whose path is 254 characters: the iterator cannot form "<path>/." (256 characters) for its
// first entry, yet the directory exists and lists.
TEST_F(DirectoryTest, DirectoryExistsWhenTheFirstEntryCannotBeExamined) {
    std::string path = directory_.Path().string() + "/";
    ASSERT_LT(path.size(), 200u);
    // The ASSERT_LT above keeps the padding count positive, so the path comes out at exactly 254
    // characters.
    path += std::string(254 - path.size(), 'd');
    ASSERT_EQ(path.size(), 254u);
    ASSERT_TRUE(fs::create_directory(path));
    DirectoryIterator iterator;
    DirectoryEntry entry;
    // Open fails for the first entry yet leaves the iterator open, so Close is still needed and
    // succeeds.
    EXPECT_EQ(iterator.Open(path.c_str(), &entry), kResultOutOfMemory);
    EXPECT_TRUE(iterator.IsOpen());
    EXPECT_EQ(iterator.Close(), kResultSuccess);
    EXPECT_EQ(DirectoryExists(path.c_str()), kResultSuccess);
}

TEST_F(DirectoryTest, IteratorListsDotEntriesAndEnds) {
    MakeFile("file");
    fs::create_directory(directory_ / "sub");
    ASSERT_EQ(symlink("sub", (directory_ / "to-sub").c_str()), 0);
    ASSERT_EQ(symlink("file", (directory_ / "to-file").c_str()), 0);
    std::map<std::string, int> listed;
    DirectoryIterator iterator;
    DirectoryEntry entry;
    Result result = iterator.Open(directory_.Path().c_str(), &entry);
    int guard = 0;
    // The guard stops after 99 entries, so an iterator that never ends fails the test instead of
    // hanging it.
    while (result == kResultSuccess && ++guard < 100) {
        // emplace returns false for a name already listed; isFile is kept as an int to compare
        // with the expected map.
        EXPECT_TRUE(listed.emplace(entry.name, entry.isFile).second) << "listed twice: " << entry.name;
        result = iterator.Next(&entry);
    }
    EXPECT_EQ(result, kResultEndOfEnumeration);
    // Past the end, Next keeps giving EndOfEnumeration, and a second Close still succeeds.
    EXPECT_EQ(iterator.Next(&entry), kResultEndOfEnumeration);
    EXPECT_EQ(iterator.Close(), kResultSuccess);
    EXPECT_EQ(iterator.Close(), kResultSuccess);
    // isFile follows symbolic links: to-file counts as a file, to-sub does not, and . and .. are
    // listed as entries too.
    const std::map<std::string, int> expected = {{".", 0},   {"..", 0},     {"file", 1},
                                                 {"sub", 0}, {"to-sub", 0}, {"to-file", 1}};
    EXPECT_EQ(listed, expected);
}

TEST_F(DirectoryTest, IteratorSkipsPastAnEntryItCannotExamine) {
    ASSERT_EQ(symlink("nowhere", (directory_ / "dangling").c_str()), 0);
    MakeFile("real");
    DirectoryIterator iterator;
    DirectoryEntry entry;
    std::map<std::string, int> listed;
    int failures = 0;
    Result result = iterator.Open(directory_.Path().c_str(), &entry);
    // The dangling link is the one entry that cannot be examined: it yields NotFound once, and
    // Next then moves on to the remaining entries.
    for (int guard = 0; result != kResultEndOfEnumeration && guard < 100; ++guard) {
        if (result == kResultSuccess) {
            listed.emplace(entry.name, entry.isFile);
        } else {
            EXPECT_EQ(result, kResultNotFound);
            ++failures;
        }
        result = iterator.Next(&entry);
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(listed, (std::map<std::string, int>{{".", 0}, {"..", 0}, {"real", 1}}));
}

TEST_F(DirectoryTest, IteratorRefusesPathsAndReportsMissingOrFiles) {
    const std::string file = MakeFile("plain");
    struct Row {
        std::string path;
        Result expected;
    };
    const Row rows[] = {
        {std::string(255, 'p'), kResultNotFound}, // fits the path buffer, but does not exist
        {std::string(256, 'p'), kResultOutOfMemory}, {std::string(1000, 'p'), kResultOutOfMemory},
        {directory_ / "missing", kResultNotFound},   {file, kResultNotDirectory},
    };
    for (const Row& row : rows) {
        DirectoryIterator iterator;
        DirectoryEntry entry;
        EXPECT_EQ(iterator.Open(row.path.c_str(), &entry), row.expected) << "path of " << row.path.size();
        EXPECT_FALSE(iterator.IsOpen());
    }
}

TEST_F(DirectoryTest, NextWithoutOpenIsRefused) {
    DirectoryIterator iterator;
    DirectoryEntry entry;
    // Next on an iterator that was never opened gives BadFileDescriptor.
    EXPECT_EQ(iterator.Next(&entry), kResultBadFileDescriptor);
}

} // namespace
