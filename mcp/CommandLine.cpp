#include "mcp/CommandLine.h"

namespace zund::tamsel::process {
namespace {

bool isSeparator(char c) {
    return c == ' ' || c == '\t';
}

// The first of the given characters at or after from that does not follow a backslash; end when none.
size_t findUnescaped(const std::vector<char>& text, size_t from, size_t end, const char* wanted) {
    for (size_t i = from; i < end; ++i) {
        for (const char* c = wanted; *c != '\0'; ++c) {
            if (text[i] == *c && !(i > 0 && text[i - 1] == '\\')) return i;
        }
    }
    return end;
}

} // namespace

CommandWords::CommandWords(const std::string& commandLine) : text_(commandLine.begin(), commandLine.end()) {
    const size_t end = text_.size();
    text_.push_back('\0');

    // Quote characters and backslashes stay in the words; quotes only keep separators inside a word.
    // A closing quote followed by anything but a separator or the end continues the same word.
    size_t position = 0;
    while (position < end) {
        words_.push_back(&text_[position]);
        size_t found = findUnescaped(text_, position, end, "\"' \t");
        while (found < end && !isSeparator(text_[found])) {
            const char quote[] = {text_[found], '\0'};
            const size_t closing = findUnescaped(text_, found + 1, end, quote);
            if (closing == end) break;
            found = findUnescaped(text_, closing + 1, end, "\"' \t");
        }
        if (found == end || !isSeparator(text_[found])) break;
        position = found;
        while (position < end && isSeparator(text_[position]))
            text_[position++] = '\0';
    }
    words_.push_back(nullptr);
}

} // namespace zund::tamsel::process
