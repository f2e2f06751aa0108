#include "engine/app/Utf8Check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Check, FindsTheFirstByteThatBreaksTheEncoding) {
    struct Case {
        const char* text;
        std::ptrdiff_t invalidAt;
    } cases[] = {
        {"plain --language=en", -1},
        {"\xC3\xA9t\xC3\xA9", -1},          // two-byte
        {"\xE2\x82\xAC", -1},               // three-byte
        {"\xF0\x9F\x8E\xAE", -1},           // four-byte
        {"\xF4\x8F\xBF\xBF", -1},           // highest code point
        {"\xED\x9F\xBF", -1},               // last before the surrogates
        {"a\x80", 1},                       // stray continuation
        {"\xC0\xAF", 0},                    // C0 overlong lead
        {"\xC1\xBF", 0},                    // C1
        {"\xF5\x80\x80\x80", 0},            // F5..FF
        {"x\xFF", 1},
        {"\xE0\x80\x80", 1},                // overlong three-byte
        {"\xED\xA0\x80", 1},                // surrogate
        {"\xF0\x80\x80\x80", 1},            // overlong four-byte
        {"\xF4\x90\x80\x80", 1},            // above U+10FFFF
        {"ok\xE2\x82", 4},                  // cut short by the end of the text
        {"\xC3", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dwenplayer::FindInvalidUtf8(c.text), c.invalidAt) << ::testing::PrintToString(c.text);
    }
}

TEST(Utf8Check, LogsTheIndexOfEveryBadArgumentIncludingTheProgramPath) {
    std::string words[] = {"/bin/\xFF", "fine", "cut\xE2\x82", "\xC3\xA9"};
    char* argv[] = {words[0].data(), words[1].data(), nullptr, words[2].data(), words[3].data()};
    ::testing::internal::CaptureStdout();
    dwenplayer::CheckArgumentsUtf8(argv, 5);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Command line argument #0 is not UTF-8, this might cause issues\n"
              "Command line argument #3 is not UTF-8, this might cause issues\n");
    EXPECT_EQ(std::string(argv[3]), "cut\xE2\x82"); // passed on unchanged
}

} // namespace
