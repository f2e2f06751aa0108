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
        // A count no counter can hold is a damaged line: 0.
        {"[TOTAL] 9\n[OK]:-3\n[NG]: 6\n", {0, 0, 6}},
        {"[TOTAL]:99999999999\n[OK]:2 pads\n", {0, 2, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseCounters(c.text), c.counters) << c.text;
    }
    EXPECT_EQ(formatCounters({3, 2, 1}), "[TOTAL]:3\n[OK]:2\n[NG]:1\n");
}

// Counts at the int limit, negative and damaged: one pass and one failure later every count is in
// 0..INT_MAX and the written text reads back as the same counts.
TEST(CounterFile, CountsStayInRange) {
    struct Case {
        const char* text;
        Counters afterPass;
        Counters afterFailure;
    };
    const Case cases[] = {
        {"[TOTAL]:2147483647\n[OK]:2147483647\n[NG]:2147483647\n", {INT_MAX, INT_MAX, INT_MAX},
         {INT_MAX, INT_MAX, INT_MAX}},
        {"[TOTAL]:2147483646\n[OK]:2147483646\n[NG]:5\n", {INT_MAX, INT_MAX, 5}, {INT_MAX, INT_MAX, 6}},
        {"[TOTAL]:2147483648\n[OK]:-1\n[NG]:-2147483648\n", {1, 1, 0}, {2, 1, 1}},
        {"[TOTAL]:-9223372036854775809\n[OK]:18446744073709551616\n[NG]:4\n", {1, 1, 4}, {2, 1, 5}},
        {"[TOTAL]:12\n[OK]:zz\n[NG]:3\n", {13, 1, 3}, {14, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Counters counters = parseCounters(c.text);
        counters.countPad(true);
        EXPECT_EQ(counters, c.afterPass);
        counters.countPad(false);
        EXPECT_EQ(counters, c.afterFailure);
        EXPECT_EQ(parseCounters(formatCounters(counters)), counters);
    }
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
