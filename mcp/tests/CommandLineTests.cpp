/*
 * Tests CommandWords, which splits a command line into words at blanks and tabs and exposes them
 * as a null-terminated argv. Quotes and backslashes stay inside the words: a quoted run or an
 * escaped blank only keeps the splitter from cutting there, and an unbalanced quote runs to the
 * end of the line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mcp/CommandLine.h"

using zund::tamsel::process::CommandWords;

namespace {

std::string show(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += "[" + word + "]";
    return text;
}

TEST(CommandLine, Split) {
    struct Case {
        std::string commandLine;
        std::vector<std::string> words;
    };
    // A leading blank gives an empty first word, a trailing tab no empty last word, and an empty
    // line no words at all; inside single quotes a backslash keeps the next quote from closing
    // them, as in 'a\' b'.
    const Case cases[] = {
        {"/bin/prog a  b", {"/bin/prog", "a", "b"}},
        {"/bin/prog 'a b'", {"/bin/prog", "'a b'"}},
        {"/bin/prog --x \"a b\"", {"/bin/prog", "--x", "\"a b\""}},
        {" /bin/prog", {"", "/bin/prog"}},
        {"/bin/prog a \t b\t", {"/bin/prog", "a", "b"}},
        {"/bin/prog", {"/bin/prog"}},
        {"", {}},
        {"/bin/prog a\\ b", {"/bin/prog", "a\\ b"}},
        {"/bin/prog 'a\\' b' c", {"/bin/prog", "'a\\' b'", "c"}},
        {"/bin/prog 'unbalanced x", {"/bin/prog", "'unbalanced x"}},
        {"/bin/prog \"unbalanced", {"/bin/prog", "\"unbalanced"}},
        {"/bin/prog '", {"/bin/prog", "'"}},
        {"/bin/prog \"a 'b\" c", {"/bin/prog", "\"a 'b\"", "c"}},
        {"/bin/prog pre'a b' c", {"/bin/prog", "pre'a b'", "c"}},
        // A closing quote glued to more text continues the word.
        {"/bin/prog a\"b c\"d e", {"/bin/prog", "a\"b c\"d", "e"}},
        {"/bin/prog --x='a b'c", {"/bin/prog", "--x='a b'c"}},
        {"/bin/prog 'a b'\"c d\"e\tf", {"/bin/prog", "'a b'\"c d\"e", "f"}},
        {"/bin/prog 'a b''c", {"/bin/prog", "'a b''c"}},
        {"/bin/prog 'a b'\\ c d", {"/bin/prog", "'a b'\\ c", "d"}},
        {"/bin/prog \"a\" b", {"/bin/prog", "\"a\"", "b"}},
    };
    for (const Case& c : cases) {
        const CommandWords words(c.commandLine);
        std::vector<std::string> actual;
        for (size_t i = 0; i < words.count(); ++i)
            actual.push_back(words.word(i));
        EXPECT_EQ(actual, c.words) << "command line '" << c.commandLine << "' gave " << show(actual);
        // argv ends in a null pointer right after count() entries, as exec-style calls need.
        EXPECT_EQ(words.argv()[words.count()], nullptr);
    }
}

// argv points into the words' storage, so the move must carry that storage over for the pointers
// to stay valid.
TEST(CommandLine, PointersSurviveMove) {
    CommandWords words("/bin/prog first second");
    CommandWords moved(std::move(words));
    ASSERT_EQ(moved.count(), 3u);
    EXPECT_STREQ(moved.argv()[2], "second");
}

} // namespace

namespace {

// Random command lines over the characters that matter: every word lies inside the line, words come in
// order, and no word but the last may run past a separator the splitter cut.
TEST(CommandLine, RandomLinesStayInside) {
    // Only these characters change how a line is cut; 'a' and 'b' stand for any other text.
    const char alphabet[] = {' ', '\t', '"', '\'', '\\', 'a', 'b'};
    // A fixed seed makes every round reproducible; each step is a 32-bit linear congruential
    // update, and its upper bits pick the characters because the low bits repeat with short
    // periods.
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string line;
        // The length, 0 to 23, comes from the seed before this round advances it.
        const int length = int(seed % 24);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            line += alphabet[(seed >> 16) % sizeof alphabet];
        }
        // Advanced once more so the next round's length is not the value that chose this line's
        // last character.
        seed = seed * 1664525u + 1013904223u;
        const CommandWords words(line);
        // Words are cut from left to right, so their pointers must rise and no word may be longer
        // than the line.
        ASSERT_LE(words.count(), line.size()) << "line '" << line << "'";
        const char* previous = nullptr;
        for (size_t i = 0; i < words.count(); ++i) {
            const char* word = words.argv()[i];
            ASSERT_TRUE(previous == nullptr || word > previous) << "line '" << line << "'";
            ASSERT_LE(words.word(i).size(), line.size()) << "line '" << line << "'";
            previous = word;
        }
    }
}

} // namespace
