/*
 * Checks the Result helpers: which codes count as failures, how errno values map to Result codes,
 * and how ZUND_CHECK logs a failure and returns it from the enclosing function.
 */
#include "base/Result.h"
#include "base/Check.h"
#include "base/io/ResultFromErrno.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

namespace {

using namespace zund;

// Only the two top bits matter: 0x3FFFFFFF, with every lower bit set, is still a success, while
// 0x40000000 and 0xC0000000 both fail.
TEST(ResultTest, FailureIsDecidedByTheTwoTopBits) {
    EXPECT_FALSE(IsFailure(0));
    EXPECT_FALSE(IsFailure(kResultEndOfEnumeration));
    EXPECT_FALSE(IsFailure(kResultAlreadyExists));
    EXPECT_FALSE(IsFailure(0x3FFFFFFF));
    EXPECT_TRUE(IsFailure(0x40000000));
    EXPECT_TRUE(IsFailure(kResultOutOfMemory));
    EXPECT_TRUE(IsFailure(0xC0000000));
}

TEST(ResultTest, ErrnoTableFromZeroToForty) {
    const std::map<int, Result> mapped = {
        {0, 0},           {2, 0x80000008},  {5, 0x8001000A},  {9, 0x80010004},  {12, 0x80000007},
        {13, 0x80010003}, {17, 0x10006},    {20, 0x80010008}, {21, 0x80010007}, {22, 0x80000004},
        {23, 0x8000000B}, {24, 0x8000000B}, {39, 0x80010009},
    };
    for (int number = 0; number <= 40; ++number) {
        const auto row = mapped.find(number);
        // Every errno from 0 to 40 missing from the table is expected to give 0x80000003, as are
        // numbers outside any table such as -1 and 1000.
        const Result expected = row != mapped.end() ? row->second : 0x80000003;
        errno = number;
        const Result actual = io::ResultFromErrno();
        EXPECT_EQ(actual, expected) << "errno " << number << ": got " << std::hex << actual;
    }
    EXPECT_EQ(io::ResultFromErrorNumber(-1), 0x80000003u);
    EXPECT_EQ(io::ResultFromErrorNumber(1000), 0x80000003u);
}

// Records the line of ZUND_CHECK and whether control got past it; 0x1234 comes back only when the
// check lets inner through.
Result Checked(Result inner, int* line, bool* reachedEnd) {
    *reachedEnd = false;
    *line = __LINE__ + 1;
    // Must stay on the line right after the __LINE__ + 1 above, since the expected log names this
    // line.
    ZUND_CHECK(inner);
    *reachedEnd = true;
    return 0x1234;
}

TEST(ResultTest, CheckLogsAndReturnsFailuresAndLetsSuccessesPass) {
    struct Row {
        Result inner;
        bool fails;
    };
    const Row rows[] = {{0, false},          {0x10005, false},   {0x10006, false},
                        {0x3FFFFFFF, false}, {0x80000008, true}, {0x40000000, true}};
    for (const Row& row : rows) {
        int line = 0;
        bool reachedEnd = false;
        ::testing::internal::CaptureStdout();
        const Result result = Checked(row.inner, &line, &reachedEnd);
        const std::string output = ::testing::internal::GetCapturedStdout();
        if (row.fails) {
            char expected[256];
            std::snprintf(expected, sizeof expected, "Result %08x at %s(%d): inner failed! ", row.inner,
                          __FILE__, line);
            EXPECT_EQ(result, row.inner);
            EXPECT_FALSE(reachedEnd);
            EXPECT_EQ(output, expected) << "code " << std::hex << row.inner;
        } else {
            EXPECT_EQ(result, 0x1234u) << "code " << std::hex << row.inner;
            EXPECT_TRUE(reachedEnd);
            EXPECT_EQ(output, "") << "code " << std::hex << row.inner;
        }
    }
}

} // namespace
