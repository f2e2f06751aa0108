#include "base/io/AtomicFile.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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

// Each step failing in turn: false with the step's errno, the old file byte for byte, no temporary left.
// The write cases stop after part of the data, as a full disk does.
int failingOpen(const char*, int, mode_t) { errno = EACCES; return -1; }
ssize_t failingWrite(int, const void*, size_t) { errno = EIO; return -1; }
constexpr std::string_view kNewContent = "the new content, longer than the old";
ssize_t partThenFull(int descriptor, const void* data, size_t size) {
    if (size == kNewContent.size()) return write(descriptor, data, 3);
    errno = ENOSPC;
    return -1;
}
ssize_t noProgress(int, const void*, size_t) { return 0; }
int failingSync(int) { errno = EIO; return -1; }
int failingClose(int descriptor) {  // the descriptor is released, as the kernel does on a failed close
    close(descriptor);
    errno = EIO;
    return -1;
}
int failingRename(const char*, const char*) { errno = EXDEV; return -1; }

TEST(AtomicFile, EachFailingStepKeepsTheOldFile) {
    struct Case {
        const char* step;
        void (*fail)(AtomicWriteCalls&);
        int error;
    } cases[] = {
        {"open of the temporary", [](AtomicWriteCalls& c) { c.openFile = failingOpen; }, EACCES},
        {"write", [](AtomicWriteCalls& c) { c.writeBytes = failingWrite; }, EIO},
        {"write: disk full after part", [](AtomicWriteCalls& c) { c.writeBytes = partThenFull; }, ENOSPC},
        {"write without progress", [](AtomicWriteCalls& c) { c.writeBytes = noProgress; }, ENOSPC},
        {"fsync", [](AtomicWriteCalls& c) { c.syncFile = failingSync; }, EIO},
        {"close", [](AtomicWriteCalls& c) { c.closeFile = failingClose; }, EIO},
        {"rename", [](AtomicWriteCalls& c) { c.renameFile = failingRename; }, EXDEV},
    };
    testing::TemporaryDirectory directory;
    const std::string path = directory / "state.break";
    const std::string old("old\0content", 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(WriteFileAtomically(path, old));
        c.fail(atomicWriteCalls());
        errno = 0;
        const bool written = WriteFileAtomically(path, kNewContent);
        const int error = errno;
        atomicWriteCalls() = defaultAtomicWriteCalls();
        EXPECT_FALSE(written);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(readFile(path), old);
        EXPECT_FALSE(exists(path + std::string(kAtomicWriteSuffix)));
    }
    // The defaults are back: the next write succeeds.
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(readFile(path), "new");
}

} // namespace
} // namespace zund::io
