/*
 * Builds a three-level tree of directories and 50 files through CreateDirectories and File, then
 * checks that a recursive listing made only with DirectoryIterator, with sizes read through File,
 * equals one made with std::filesystem. Both listings are sets of (relative path, isFile, size)
 * tuples, so the order of listing does not matter and equal sets mean the same names, kinds and
 * sizes.
 */
#include "base/io/Directory.h"
#include "base/io/DirectoryIterator.h"
#include "base/io/File.h"

#include "base/tests/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace zund;
using namespace zund::io;
namespace fs = std::filesystem;

// (path relative to the root, isFile, size of a file or 0)
using Listing = std::set<std::tuple<std::string, int, std::uint64_t>>;

// Lists a tree with DirectoryIterator only, sizes through File.
void ListWithIterator(const std::string& root, const std::string& relative, Listing* listing) {
    // An empty relative path stands for the root itself, which also keeps listed names free of a
    // leading slash.
    const std::string directory = relative.empty() ? root : root + "/" + relative;
    DirectoryIterator iterator;
    DirectoryEntry entry;
    std::vector<std::string> subdirectories;
    // The loop ends only on EndOfEnumeration; any other result leaves this call through the
    // ASSERT.
    for (Result result = iterator.Open(directory.c_str(), &entry); result != kResultEndOfEnumeration;
         result = iterator.Next(&entry)) {
        ASSERT_EQ(result, kResultSuccess) << directory;
        const std::string name = entry.name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = relative.empty() ? name : relative + "/" + name;
        std::uint64_t size = 0;
        if (entry.isFile) {
            File file;
            ASSERT_EQ(file.Open((root + "/" + path).c_str(), kFileAccessRead, kOpenExisting), kResultSuccess);
            ASSERT_EQ(file.GetSize(&size), kResultSuccess);
        } else {
            subdirectories.push_back(path);
        }
        listing->emplace(path, entry.isFile, size);
    }
    ASSERT_EQ(iterator.Close(), kResultSuccess);
    // Subdirectories are walked only after Close, so a single iterator is open at any time.
    for (const std::string& subdirectory : subdirectories) {
        ListWithIterator(root, subdirectory, listing);
    }
}

TEST(DirectoryTreeTest, TreeBuiltWithFileMatchesTheFileSystemView) {
    zund::testing::TemporaryDirectory temporary;
    const std::string root = temporary.Path().string();
    // Three levels: 3 top directories with 2 subdirectories each, files spread over every level.
    std::vector<std::string> directories;
    for (int top = 0; top < 3; ++top) {
        for (int middle = 0; middle < 2; ++middle) {
            // Both the level3 path and its level2 parent go into the list; with each top directory
            // and the root it holds 3 × (2 × 2 + 1) + 1 = 16 places.
            const std::string path =
                root + "/level1_" + std::to_string(top) + "/level2_" + std::to_string(middle) + "/level3/";
            ASSERT_EQ(CreateDirectories(path.c_str()), kResultSuccess) << path;
            directories.push_back(path);
            directories.push_back(root + "/level1_" + std::to_string(top) + "/level2_" +
                                  std::to_string(middle));
        }
        directories.push_back(root + "/level1_" + std::to_string(top));
    }
    directories.push_back(root);
    for (int i = 0; i < 50; ++i) {
        // Files go round the 16 places in turn, for example file17 lands in directories[1]; paths
        // kept with a trailing slash get a doubled separator, which POSIX path resolution treats
        // as one.
        const std::string path = directories[i % directories.size()] + "/file" + std::to_string(i) + ".bin";
        File file;
        ASSERT_EQ(file.Open(path.c_str(), kFileAccessWrite, kCreateNew), kResultSuccess) << path;
        // Sizes are i × 37 mod 500, so file0 is empty and file14 holds 18 bytes.
        const std::string contents(static_cast<size_t>(i * 37 % 500), static_cast<char>('a' + i % 26));
        std::uint32_t written = 0;
        ASSERT_EQ(file.Write(contents.data(), static_cast<std::uint32_t>(contents.size()), &written),
                  kResultSuccess);
        ASSERT_EQ(written, contents.size());
        ASSERT_EQ(file.Close(), kResultSuccess);
    }

    Listing listed;
    ListWithIterator(root, "", &listed);

    Listing expected;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // Anything that is not a directory counts as a file, to match the iterator's isFile.
        const bool isFile = !entry.is_directory();
        expected.emplace(fs::relative(entry.path(), root).string(), isFile ? 1 : 0,
                         isFile ? entry.file_size() : 0);
    }
    // 50 files plus 3 top, 6 second-level and 6 level3 directories; neither side lists the root
    // itself.
    EXPECT_EQ(expected.size(), 50u + 3u + 6u + 6u);
    EXPECT_EQ(listed, expected);
}

} // namespace
