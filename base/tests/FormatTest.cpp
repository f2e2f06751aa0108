/*
 * Checks FormatString's contract: it returns the formatted length on success and a negative Result
 * on truncation or on a conversion failure. Given a null buffer, it returns the length the text
 * would need. The capacity includes the terminator, so 15 characters fit in 16 and 16 characters
 * do not.
 */
#include "base/Format.h"
#include "base/Result.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace zund;

TEST(FormatTest, FitsTruncatesAndMeasures) {
    struct Row {
        const char* text;
        bool nullBuffer;
        std::int32_t expected;
        const char* contents;
    };
    const Row rows[] = {
        {"0123456789abcdefghij", false, static_cast<std::int32_t>(kResultOutOfMemory), "0123456789abcde"},
        {"0123456789abcdef", false, static_cast<std::int32_t>(kResultOutOfMemory), "0123456789abcde"},
        {"0123456789abcde", false, 15, "0123456789abcde"},
        {"", false, 0, ""},
        {"0123456789abcdefghij", true, 20, nullptr},
    };
    for (const Row& row : rows) {
        // Four spare bytes pre-filled with 'x' let buffer[16] show whether anything was written
        // past the capacity of 16.
        char buffer[16 + 4];
        std::memset(buffer, 'x', sizeof buffer);
        // A truncated result still holds the first 15 characters and a terminator. The null-buffer
        // row returns the full 20 without writing anything.
        const std::int32_t result = FormatString(row.nullBuffer ? nullptr : buffer, 16, "%s", row.text);
        EXPECT_EQ(result, row.expected) << "text \"" << row.text << "\" null buffer " << row.nullBuffer;
        if (row.contents != nullptr) {
            EXPECT_STREQ(buffer, row.contents) << "text \"" << row.text << "\"";
            EXPECT_EQ(buffer[16], 'x') << "wrote past the capacity for \"" << row.text << "\"";
        }
    }
}

TEST(FormatTest, FailuresReadNegative) {
    char buffer[4];
    // kResultOutOfMemory reads as negative, so truncation can be detected with a sign check. Five
    // digits need 6 bytes, while 3 digits fit in 4.
    EXPECT_LT(FormatString(buffer, sizeof buffer, "%d", 12345), 0);
    EXPECT_EQ(FormatString(buffer, sizeof buffer, "%d", 123), 3);
}

TEST(FormatTest, ZeroCapacityWithABufferIsTruncation) {
    char buffer[1] = {'x'};
    // A zero capacity with a real buffer counts as truncation and leaves the buffer's byte
    // untouched.
    EXPECT_EQ(FormatString(buffer, 0, "a"), static_cast<std::int32_t>(kResultOutOfMemory));
    EXPECT_EQ(buffer[0], 'x');
}

} // namespace

namespace {

TEST(FormatTest, EncodingErrorIsInvalidArgument) {
    // In the "C" locale a wide character outside ASCII cannot be converted.
    const wchar_t text[] = {static_cast<wchar_t>(0x400), 0};
    char buffer[16];
    EXPECT_EQ(zund::FormatString(buffer, sizeof buffer, "%ls", text),
              static_cast<std::int32_t>(zund::kResultInvalidArgument));
}

} // namespace
