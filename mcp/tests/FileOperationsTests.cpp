/*
 * Tests makeDirectories, which creates every missing level of a path, absolute or relative, and
 * returns a status code. The tests check the modes it leaves under the current umask, that
 * existing directories and a trailing slash succeed, that a regular file in the way gives
 * NotADirectory, and that failures report DirectoryCreateFailed while leaving errno at 0.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include "mcp/FileOperations.h"
#include "mcp/tests/TestFiles.h"

using namespace zund::tamsel;

namespace {

// Keeps the permission bits together with setuid, setgid and sticky. If stat fails, the zeroed
// struct makes the result 0.
mode_t permissions(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(MakeDirectories, CreatesEveryMissingLevel) {
    mcp_test::TemporaryDirectory directory;
    // Setting the umask and then restoring it is the only way to read the current mask. With a
    // mask of 022 the expected mode is 0755 & ~022 = 0755.
    const mode_t mask = umask(0);
    umask(mask);
    const std::string path = directory / "a/b/c";
    EXPECT_EQ(makeDirectories(path), Success);
    for (const std::string& level : {directory / "a", directory / "a/b", path}) {
        EXPECT_TRUE(std::filesystem::is_directory(level)) << level;
        EXPECT_EQ(permissions(level), 0755 & ~mask) << level;
    }
    EXPECT_EQ(makeDirectories(path), Success) << "existing directories are fine";
    EXPECT_EQ(makeDirectories(path + "/"), Success) << "a trailing slash";
}

TEST(MakeDirectories, RegularFileOnTheWay) {
    mcp_test::TemporaryDirectory directory;
    ASSERT_EQ(makeDirectories(directory / "a"), Success);
    directory.write("a/b", "file");
    // errno is preset to a nonzero value so the test can see that makeDirectories clears it to 0
    // on this failure.
    errno = EINVAL;
    EXPECT_EQ(makeDirectories(directory / "a/b/c"), NotADirectory);
    EXPECT_EQ(errno, 0);
    EXPECT_FALSE(mcp_test::fileExists(directory / "a/b/c"));
    EXPECT_EQ(makeDirectories(directory / "a/b"), NotADirectory);
}

TEST(MakeDirectories, Failures) {
    EXPECT_EQ(makeDirectories(""), DirectoryCreateFailed);
    EXPECT_EQ(errno, 0);
    // Creating entries under /proc fails, which exercises the creation error path instead of the
    // file-in-the-way path.
    EXPECT_EQ(makeDirectories("/proc/mcp-test/a"), DirectoryCreateFailed);
}

TEST(MakeDirectories, RelativePath) {
    mcp_test::TemporaryDirectory directory;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(directory.path());
    EXPECT_EQ(makeDirectories("x/y"), Success);
    // The working directory is restored before the fixture is destroyed, so removing the temporary
    // tree does not remove the process's current directory.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::is_directory(directory / "x/y"));
}

} // namespace
