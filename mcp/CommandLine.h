#pragma once
// Splitting of a child's command line into the words handed to execv.
#include <string>
#include <vector>

namespace zund::tamsel::process {

// The words of a command line: pieces of a private copy, cut by zero bytes, followed by a null pointer.
// Moving keeps the pointers valid (the copy's storage moves with it); copying is not allowed.
class CommandWords {
public:
    explicit CommandWords(const std::string& commandLine);
    CommandWords(CommandWords&&) = default;
    CommandWords& operator=(CommandWords&&) = default;
    CommandWords(const CommandWords&) = delete;
    CommandWords& operator=(const CommandWords&) = delete;

    // Null-terminated, ready for execv; empty when the command line is empty.
    char* const* argv() const { return words_.data(); }
    size_t count() const { return words_.size() - 1; }
    std::string word(size_t index) const { return words_[index]; }

private:
    std::vector<char> text_;
    std::vector<char*> words_;
};

} // namespace zund::tamsel::process
