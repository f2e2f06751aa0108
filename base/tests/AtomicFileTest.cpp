#include "base/io/AtomicFile.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include "base/tests/TemporaryDirectory.h"

namespace zund::io {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporary) {
    testing::TemporaryDirectory directory;
    const std::string path = directory / "menu.lua";
    std::ofstream(path) << "old";
    ASSERT_TRUE(WriteFileAtomically(path, std::string_view("new\0bytes", 9)));
    EXPECT_EQ(readFile(path), std::string("new\0bytes", 9));
    EXPECT_FALSE(exists(path + std::string(kAtomicWriteSuffix)));
    EXPECT_NE(kAtomicWriteSuffix, ".new");
}

TEST(AtomicFile, FailureKeepsTheOldFile) {
    testing::TemporaryDirectory directory;
    EXPECT_FALSE(WriteFileAtomically(directory / "missing/menu.lua", "x"));
    EXPECT_FALSE(WriteFileAtomically("", "x"));
    // A directory in the way of the rename: the old content (here a directory) stays, no temporary is left.
    const std::string blocked = directory / "blocked";
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    std::ofstream(blocked + "/inside") << "kept";
    EXPECT_FALSE(WriteFileAtomically(blocked, "x"));
    EXPECT_EQ(readFile(blocked + "/inside"), "kept");
    EXPECT_FALSE(exists(blocked + std::string(kAtomicWriteSuffix)));
}

} // namespace
} // namespace zund::io
