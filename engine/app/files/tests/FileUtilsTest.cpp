/*
 * Exercises the file helpers against real files under a fresh temporary directory per test:
 * reading, path clean-up and resolution, listings, synchronous file and tree copies and deletes,
 * renaming, and the asynchronous copy service with its eight callback slots. The fixture creates
 * the directory in SetUp and removes it in TearDown after stopping the service. The fixture's
 * helpers build absolute paths under it and read results back through the standard streams. The
 * asynchronous tests drive delivery themselves by calling pollCompletions in a loop, since
 * completions reach callbacks only from that call.
 */
#include "engine/app/files/FileUtils.h"

#include "engine/scene/tests/EngineDataFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using dwen::CopyOverwrite;
using dwen::CopySync;
using dwen::FileCopyCallback;
using dwen::String;
using dwen::Vector;

// Named like the class under test, so calls inside tests qualify it as dwen::FileUtils.
class FileUtils : public dwen::testing::EngineDataTest {
protected:
    void SetUp() override {
        EngineDataTest::SetUp();
        // mkdtemp replaces the six X's in place, so the buffer must be writable.
        char pattern[] = "/tmp/dwen-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        // Stops first: the join ensures no worker copy is still writing into the tree being
        // removed, and stopping when not running returns at once.
        dwen::FileUtils::stopAsyncService();
        std::string command = "rm -rf '" + root_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EngineDataTest::TearDown();
    }

    std::string path(const std::string& relative) const { return root_ + "/" + relative; }
    void write(const std::string& relative, const std::string& content) const {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the next call.
        std::ofstream(path(relative), std::ios::binary) << content;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(path(relative), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    void makeDirectory(const std::string& relative) const { ASSERT_EQ(::mkdir(path(relative).c_str(), 0777), 0); }
    bool exists(const std::string& relative) const {
        struct stat status;
        // lstat, so a link counts as existing even when its target does not, and checking a link
        // never looks at its target.
        return ::lstat(path(relative).c_str(), &status) == 0;
    }
    // Listing order is not fixed, so results are sorted before comparing.
    std::vector<std::string> sorted(const Vector<String>& names) const {
        std::vector<std::string> result;
        for (const String& name : names) {
            result.emplace_back(name.c_str());
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    std::string root_;
};

TEST_F(FileUtils, ReadWholeFileAppendsOneZeroByte) {
    write("empty", "");
    write("text", "abc");
    // Starts with five bytes of 9 and size 77, so the checks show the vector is replaced by
    // exactly one zero byte and size is written.
    Vector<std::uint8_t> bytes(5, 9);
    std::uint64_t size = 77;
    ASSERT_EQ(dwen::FileUtils::readWholeFile(path("empty").c_str(), bytes, &size), 0u);
    EXPECT_EQ(size, 0u);
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(bytes[0], 0);
    // Runs of "/" are collapsed first.
    ASSERT_EQ(dwen::FileUtils::readWholeFile((root_ + "//text").c_str(), bytes, &size), 0u);
    EXPECT_EQ(size, 3u);
    ASSERT_EQ(bytes.size(), 4u);
    // Reading as a C string relies on the appended zero ending the three bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "abc");
    // Reset so the unchanged-size check on failure has a known value to compare.
    size = 77;
    EXPECT_EQ(dwen::FileUtils::readWholeFile(path("missing").c_str(), bytes, &size), zund::kResultNotFound);
    EXPECT_EQ(size, 77u);
}

TEST_F(FileUtils, PathCleanUps) {
    // For "a///b", cleanupPath turns the first two slashes into one and resumes at the third,
    // giving "a//b", while normalizePath collapses the whole run to "a/b".
    struct Case {
        const char* input;
        const char* normalized;
        const char* cleaned;
    } cases[] = {
        {"a//b", "a/b", "a/b"},       {"a///b", "a/b", "a//b"},   {"a////b", "a/b", "a//b"},
        {"//a/./b/", "/a/./b/", "/a/./b/"}, {"", "", ""},       {"a/b", "a/b", "a/b"},
    };
    for (const Case& row : cases) {
        String text(row.input);
        char* end = dwen::FileUtils::normalizePath(text.data());
        EXPECT_STREQ(text.c_str(), row.normalized) << row.input;
        EXPECT_EQ(*end, '\0');
        // The returned end must be the terminator's position, that is, the new length.
        EXPECT_EQ(end - text.data(), static_cast<std::ptrdiff_t>(std::strlen(row.normalized)));
        EXPECT_EQ(dwen::FileUtils::cleanupPath(row.input), row.cleaned) << row.input;
    }
}

TEST_F(FileUtils, ResolveExistingPathDropsDotsAndOpens) {
    makeDirectory("data");
    write("data/y.lua", "return 1");
    // The second row reaches data/y.lua only after x/.. and then data/.. are dropped; "../a" and
    // "/../a" stay as they are because the component before ".." is missing or empty; the relative
    // rows name nothing that exists, so they only check the resolved text.
    struct Case {
        std::string input;
        std::string resolved;
        bool exists;
    } cases[] = {
        {path("data/./x/../y.lua"), path("data/y.lua"), true},
        {path("data//x/../../data/y.lua"), path("data/y.lua"), true},
        {"../a", "../a", false},
        {"/../a", "/../a", false},
        {"./a/../b", "./b", false},
        {"a/../../b", "../b", false},
    };
    for (const Case& row : cases) {
        String resolved;
        const zund::Result result = dwen::FileUtils::resolveExistingPath(row.input.c_str(), &resolved);
        EXPECT_EQ(std::string(resolved.c_str()), row.resolved) << row.input;
        EXPECT_EQ(result == 0, row.exists) << row.input;
    }
    // Passes no output string; the result alone must report the missing file as not found.
    EXPECT_EQ(dwen::FileUtils::resolveExistingPath(path("data/nothing").c_str(), nullptr), zund::kResultNotFound);
}

TEST_F(FileUtils, ExistenceAndListings) {
    makeDirectory("empty");
    makeDirectory("list");
    makeDirectory("list/sub");
    write("list/a.png", "1");
    write("list/a.PNG", "2");
    write("list/apng", "3");
    write("list/b.png.txt", "4");
    // One link to a directory and one dangling link: listDirectories follows links by stat, so
    // "linked" counts as a directory, while "dangling" appears in neither listing.
    ASSERT_EQ(::symlink(path("list/sub").c_str(), path("list/linked").c_str()), 0);
    ASSERT_EQ(::symlink(path("nowhere").c_str(), path("list/dangling").c_str()), 0);

    EXPECT_TRUE(dwen::FileUtils::fileExists(path("list/a.png").c_str()));
    EXPECT_TRUE(dwen::FileUtils::fileExists(path("list").c_str()));
    EXPECT_FALSE(dwen::FileUtils::fileExists(path("list/none").c_str()));

    EXPECT_EQ(sorted(dwen::FileUtils::listDirectories(path("empty").c_str())), (std::vector<std::string>{".", ".."}));
    EXPECT_EQ(sorted(dwen::FileUtils::listDirectories(path("list").c_str())),
              (std::vector<std::string>{".", "..", "linked", "sub"}));
    // Only a.png matches: the match is case-sensitive, needs the dot, and must sit at the end of
    // the name.
    EXPECT_EQ(sorted(dwen::FileUtils::listFiles(path("list").c_str(), "png")), (std::vector<std::string>{"a.png"}));
    EXPECT_EQ(sorted(dwen::FileUtils::listFiles(path("list").c_str(), "")),
              (std::vector<std::string>{"a.PNG", "a.png", "apng", "b.png.txt"}));
    EXPECT_TRUE(dwen::FileUtils::listFiles(path("missing").c_str(), "").empty());
    // A regular file cannot be listed, so it yields an empty list rather than failing.
    EXPECT_TRUE(dwen::FileUtils::listDirectories(path("list/a.png").c_str()).empty());
}

TEST_F(FileUtils, CopyFileOverwritesOnlyWhenAskedAndKeepsTheOldFileOnFailure) {
    write("source", std::string(100000, 'x'));
    write("existing", "old");
    EXPECT_FALSE(dwen::FileUtils::copyFile(path("source").c_str(), path("existing").c_str(), CopyOverwrite::No,
                                     CopySync::Skip));
    EXPECT_EQ(read("existing"), "old");
    // With overwrite but a missing source, the temporary copy never replaces the destination, so
    // "old" survives.
    EXPECT_FALSE(dwen::FileUtils::copyFile(path("missing").c_str(), path("existing").c_str(), CopyOverwrite::Yes,
                                     CopySync::Skip));
    EXPECT_EQ(read("existing"), "old");
    EXPECT_TRUE(dwen::FileUtils::copyFile(path("source").c_str(), path("existing").c_str(), CopyOverwrite::Yes,
                                    CopySync::Sync));
    EXPECT_EQ(read("existing"), std::string(100000, 'x'));
    EXPECT_TRUE(dwen::FileUtils::copyFile(path("source").c_str(), path("fresh").c_str(), CopyOverwrite::No,
                                    CopySync::Skip));
    EXPECT_EQ(read("fresh"), read("source"));
    write("empty", "");
    EXPECT_TRUE(dwen::FileUtils::copyFile(path("empty").c_str(), path("empty-copy").c_str(), CopyOverwrite::No,
                                    CopySync::Skip));
    EXPECT_EQ(read("empty-copy"), "");
    // No temporary file is left behind.
    EXPECT_EQ(sorted(dwen::FileUtils::listFiles(root_.c_str(), "")),
              (std::vector<std::string>{"empty", "empty-copy", "existing", "fresh", "source"}));
    struct stat status;
    ASSERT_EQ(::stat(path("existing").c_str(), &status), 0);
    // Apart from group and other write bits, which the umask may clear, the replaced file must end
    // up with mode 0644.
    EXPECT_EQ(status.st_mode & 0777 & ~0022u, 0644u & ~0022u);
}

TEST_F(FileUtils, CopyDirectoryCopiesATreeIntoANewDirectoryOnly) {
    makeDirectory("tree");
    makeDirectory("tree/a");
    makeDirectory("tree/a/b");
    write("tree/top.txt", "top");
    write("tree/a/b/deep.txt", "deep");
    EXPECT_TRUE(dwen::FileUtils::copyDirectory(path("tree").c_str(), path("copy").c_str()));
    EXPECT_EQ(read("copy/top.txt"), "top");
    EXPECT_EQ(read("copy/a/b/deep.txt"), "deep");
    // Onto an existing directory: refused at once, nothing added.
    EXPECT_FALSE(dwen::FileUtils::copyDirectory(path("tree").c_str(), path("copy").c_str()));
    EXPECT_FALSE(exists("copy/tree"));
    // A missing source creates nothing.
    EXPECT_FALSE(dwen::FileUtils::copyDirectory(path("missing").c_str(), path("never").c_str()));
    EXPECT_FALSE(exists("never"));
    // A destination inside the source is not copied into itself.
    EXPECT_TRUE(dwen::FileUtils::copyDirectory(path("tree").c_str(), path("tree/inner").c_str()));
    EXPECT_EQ(read("tree/inner/a/b/deep.txt"), "deep");
    // Only the original contents were copied, not the new inner directory itself.
    EXPECT_FALSE(exists("tree/inner/inner"));

    EXPECT_TRUE(dwen::FileUtils::deleteDirectory(path("copy").c_str()));
    EXPECT_FALSE(exists("copy"));
    // Deleting a tree that is already gone reports failure.
    EXPECT_FALSE(dwen::FileUtils::deleteDirectory(path("copy").c_str()));
}

TEST_F(FileUtils, TreeWalksNeverFollowLinks) {
    makeDirectory("outside");
    write("outside/keep.txt", "keep");
    makeDirectory("tree");
    makeDirectory("tree/sub");
    write("tree/sub/file.txt", "file");
    // An outward link, a link back to the tree's root forming a cycle, and a link to a file; no
    // directory link may be copied, and deleting the tree must leave the outside file intact.
    ASSERT_EQ(::symlink(path("outside").c_str(), path("tree/out").c_str()), 0);
    ASSERT_EQ(::symlink(path("tree").c_str(), path("tree/sub/cycle").c_str()), 0);
    ASSERT_EQ(::symlink(path("outside/keep.txt").c_str(), path("tree/filelink").c_str()), 0);

    EXPECT_TRUE(dwen::FileUtils::copyDirectory(path("tree").c_str(), path("copy").c_str()));
    EXPECT_EQ(read("copy/sub/file.txt"), "file");
    EXPECT_FALSE(exists("copy/out"));
    EXPECT_FALSE(exists("copy/sub/cycle"));

    EXPECT_TRUE(dwen::FileUtils::deleteDirectory(path("tree").c_str()));
    EXPECT_FALSE(exists("tree"));
    EXPECT_EQ(read("outside/keep.txt"), "keep");

    // A link named as the tree goes itself; its target stays.
    ASSERT_EQ(::symlink(path("outside").c_str(), path("alias").c_str()), 0);
    EXPECT_TRUE(dwen::FileUtils::deleteDirectory(path("alias").c_str()));
    EXPECT_FALSE(exists("alias"));
    EXPECT_EQ(read("outside/keep.txt"), "keep");
}

TEST_F(FileUtils, RenameFile) {
    write("old", "x");
    EXPECT_EQ(dwen::renameFile(path("old").c_str(), path("new").c_str()), 0u);
    EXPECT_EQ(read("new"), "x");
    // The second rename finds no source and must map that to the not-found result.
    EXPECT_EQ(dwen::renameFile(path("old").c_str(), path("other").c_str()), zund::kResultNotFound);
}

// Records deliveries; the test owns the objects, so release only counts.
struct RecordingCallback final : FileCopyCallback {
    void complete(bool success) override {
        ++completions;
        lastSuccess = success;
    }
    void release() override { ++releases; }
    int completions = 0;
    int releases = 0;
    bool lastSuccess = false;
};

// Polls until the total of completions across all callbacks reaches deliveries, giving up after
// two minutes; the 2 ms sleep keeps the loop from spinning.
bool pollUntil(const std::vector<RecordingCallback>& callbacks, int deliveries) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        dwen::FileUtils::pollCompletions();
        int delivered = 0;
        for (const RecordingCallback& callback : callbacks) {
            delivered += callback.completions;
        }
        if (delivered >= deliveries) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST_F(FileUtils, AsynchronousCopiesUseEightSlots) {
    write("source", "payload");
    // Ten records; the vector is never resized, so pointers handed to the service stay valid.
    std::vector<RecordingCallback> callbacks(10);
    // Not running: refused, and the callback is let go.
    EXPECT_FALSE(dwen::FileUtils::copyFileAsync(path("source").c_str(), path("c").c_str(), CopyOverwrite::No,
                                          CopySync::Skip, &callbacks[9]));
    EXPECT_EQ(callbacks[9].releases, 1);
    // Reset so later counts start from zero.
    callbacks[9] = RecordingCallback{};

    ASSERT_EQ(dwen::FileUtils::startAsyncService(), 0u);
    for (int i = 0; i < 8; ++i) {
        const std::string destination = path("copy" + std::to_string(i));
        // Copy 7 fails: its destination directory does not exist.
        const std::string target = i == 7 ? path("no/such/dir") : destination;
        EXPECT_TRUE(dwen::FileUtils::copyFileAsync(path("source").c_str(), target.c_str(), CopyOverwrite::No,
                                             CopySync::Skip, &callbacks[i]))
            << i;
    }
    // Refused no matter how far the worker has got: slots are freed only by pollCompletions, which
    // has not run yet, so all eight are still taken.
    EXPECT_FALSE(dwen::FileUtils::copyFileAsync(path("source").c_str(), path("ninth").c_str(), CopyOverwrite::No,
                                          CopySync::Skip, &callbacks[8]));
    EXPECT_EQ(callbacks[8].completions, 0);
    // Eight deliveries, including the failed seventh copy, which still reports through complete
    // with false.
    ASSERT_TRUE(pollUntil(callbacks, 8));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(callbacks[i].completions, 1) << i;
        EXPECT_EQ(callbacks[i].releases, 1) << i;
        EXPECT_EQ(callbacks[i].lastSuccess, i != 7) << i;
    }
    EXPECT_EQ(read("copy0"), "payload");
    // Slots are free again once delivered.
    callbacks[8] = RecordingCallback{};
    makeDirectory("tree");
    write("tree/f", "f");
    EXPECT_TRUE(dwen::FileUtils::copyDirectoryAsync(path("tree").c_str(), path("tree-copy").c_str(), &callbacks[8]));
    ASSERT_TRUE(pollUntil(callbacks, 9));
    EXPECT_TRUE(callbacks[8].lastSuccess);
    EXPECT_EQ(read("tree-copy/f"), "f");
    // A further poll must not deliver the directory copy a second time.
    dwen::FileUtils::pollCompletions();
    EXPECT_EQ(callbacks[8].completions, 1);
}

TEST_F(FileUtils, StoppingDropsUndeliveredCompletions) {
    write("source", "payload");
    std::vector<RecordingCallback> callbacks(3);
    ASSERT_EQ(dwen::FileUtils::startAsyncService(), 0u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(dwen::FileUtils::copyFileAsync(path("source").c_str(), path("c" + std::to_string(i)).c_str(),
                                             CopyOverwrite::No, CopySync::Skip, &callbacks[i]));
    }
    // No poll has run, so whether or not the worker finished the copies, none is delivered;
    // stopping releases all three callbacks.
    dwen::FileUtils::stopAsyncService();
    EXPECT_FALSE(dwen::FileUtils::isAsyncServiceRunning());
    for (const RecordingCallback& callback : callbacks) {
        EXPECT_EQ(callback.completions, 0);
        EXPECT_EQ(callback.releases, 1);
    }
    // A new service starts with every slot free.
    ASSERT_EQ(dwen::FileUtils::startAsyncService(), 0u);
    std::vector<RecordingCallback> more(8);
    // All eight copies are accepted, which shows stop freed the three slots held before.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(dwen::FileUtils::copyFileAsync(path("source").c_str(), path("d" + std::to_string(i)).c_str(),
                                             CopyOverwrite::No, CopySync::Skip, &more[i]));
    }
    ASSERT_TRUE(pollUntil(more, 8));
}

} // namespace
