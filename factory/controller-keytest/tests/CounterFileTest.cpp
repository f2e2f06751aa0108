// The counter file: its text read line by line as the factory's files hold it, and a file that is
// missing, unreadable or refused.
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "base/tests/TemporaryDirectory.h"
#include "factory/controller-keytest/CounterFile.h"

namespace zund::factory {
namespace {

using zund::testing::TemporaryDirectory;

TEST(CounterFile, ParsesTheThreeCountsInOrder) {
    struct Case {
        const char* text;
        Counters counters;
    };
    const Case cases[] = {
        {"[TOTAL]:1\n[OK]:1\n[NG]:0\n", {1, 1, 0}},
        {"", {0, 0, 0}},
        {"junk\n[TOTAL]:12\n", {12, 0, 0}},
        // A name not found: the next one is searched from where it was.
        {"[TOTAL]:5\n[NG]:2\n", {5, 0, 2}},
        // Each name is searched after the line of the previous one.
        {"[OK]:3\n[TOTAL]:4\n[NG]:5\n", {4, 0, 5}},
        {"[TOTAL]:\n[OK]:x\n[NG]:7", {0, 0, 7}},
        {"[TOTAL] 9\n[OK]:-3\n[NG]: 6\n", {0, -3, 6}},
        {"[TOTAL]:99999999999\n[OK]:2 pads\n", {INT_MAX, 2, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseCounters(c.text), c.counters) << c.text;
    }
    EXPECT_EQ(formatCounters({3, 2, 1}), "[TOTAL]:3\n[OK]:2\n[NG]:1\n");
}

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(CounterFile, MissingUnreadableAndRefusedFiles) {
    struct Case {
        const char* name;
        const char* prepare;  // "file", "folder" or "" (nothing there)
        bool refused;
        CounterFileState state;
        Counters afterRead;          // the counts in memory were {3, 2, 1}
        const char* writtenText;     // after write(), with the counts set to {4, 2, 2}; null: left alone
    };
    const Case cases[] = {
        {"a file", "file", false, CounterFileState::read, {7, 5, 2}, "[TOTAL]:4\n[OK]:2\n[NG]:2\n"},
        {"no file yet", "", false, CounterFileState::missing, {0, 0, 0}, "[TOTAL]:4\n[OK]:2\n[NG]:2\n"},
        {"a folder in its place", "folder", false, CounterFileState::unreadable, {3, 2, 1}, nullptr},
        {"a refused path", "", true, CounterFileState::unreadable, {3, 2, 1}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory folder;
        const std::string path = folder / "orbx-kmrd-log";
        if (std::string(c.prepare) == "file") std::ofstream(path) << "[TOTAL]:7\n[OK]:5\n[NG]:2\n";
        if (std::string(c.prepare) == "folder") std::filesystem::create_directory(path);
        CounterFile file(c.refused ? "" : path);
        file.counters = {3, 2, 1};
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(int(file.read()), int(c.state));
        EXPECT_EQ(file.counters, c.afterRead);
        file.counters = {4, 2, 2};
        file.write();
        std::fflush(stdout);
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(output, c.state == CounterFileState::read ? "" : "File open error\n");
        if (c.writtenText != nullptr) {
            EXPECT_EQ(fileText(path), c.writtenText);
            EXPECT_FALSE(std::filesystem::exists(path + ".writing"));
        } else if (!c.refused) {
            EXPECT_TRUE(std::filesystem::is_directory(path));
            EXPECT_TRUE(std::filesystem::is_empty(path));
        }
        // Read again: what a second read sees of the file written.
        if (c.writtenText != nullptr) {
            CounterFile again(path);
            again.read();
            EXPECT_EQ(again.counters, (Counters{4, 2, 2}));
        }
    }
}

TEST(CounterFile, WriteIntoAMissingFolderSaysSo) {
    TemporaryDirectory folder;
    CounterFile file(folder / "no-such-folder/trq-log");
    ::testing::internal::CaptureStdout();
    file.read();
    file.write();
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "File open error\nFile creation failed\n");
}

} // namespace
} // namespace zund::factory
