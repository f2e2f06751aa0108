#pragma once

#include <cstdint>

// A small table-driven command-line parser: one table of option descriptions, one parse of argv into a
// list of parsed entries, and look-ups by option id (the option's row number).
class ArgsParser {
public:
    enum ArgumentKind : std::int32_t { kNoArgument = 0, kRequiredArgument = 1, kOptionalArgument = 2 };

    struct OptionDescription {
        const char* shortName; // null when the option has none
        const char* longName;  // null when the option has none
        std::int32_t argumentKind;
        const char* helpText; // one line of the usage summary, or null
    };

    struct ParsedOption {
        std::uint8_t isOption; // 0 for a positional argument
        std::int32_t optionId; // -1 for a positional argument
        const char* value;     // points into argv; null when there is no value
    };

    static constexpr std::uint32_t kParsedOptionCapacity = 256;

    struct ParsedOptionList {
        ParsedOption entries[kParsedOptionCapacity];
        std::uint32_t capacity = kParsedOptionCapacity;
        std::uint32_t count = 0;
    };

    static constexpr std::uint32_t kErrorBufferCapacity = 1024;
    static constexpr std::uint32_t kSummaryBufferCapacity = 4096;

    // Reports a collected parse error; the program gives its own coloured form.
    using ErrorReporter = void (*)(const char* message);

    ArgsParser(const OptionDescription* descriptions, std::uint32_t rowCount, ParsedOptionList& parsed,
               ErrorReporter reportError);

    // 1: go on; 0: stop (help or version printed, or a parse error reported with the usage summary).
    // The list is emptied first, so each parse stands alone.
    int Parse(char** argv, int argc);

    static bool HasOption(const ParsedOptionList& parsed, std::int32_t optionId);
    // The value of the last entry with that id, or null.
    static const char* GetOptionValue(const ParsedOptionList& parsed, std::int32_t optionId);

    static bool ValidateDescriptions(const OptionDescription* descriptions, std::uint32_t rowCount);
    static bool IsValidOptionName(const char* name, bool dashesAllowed);

    // Appends the whole text when it fits with its terminator in the remaining capacity, else nothing.
    void AppendError(const char* text);
    void ReportInternalError(int line);

    // The collected error message (empty when the last parse succeeded).
    const char* ErrorText() const { return errorText_; }

    static constexpr int kRuntimeVersionMajor = 0;
    static constexpr int kRuntimeVersionMinor = 6;
    static constexpr int kRuntimeVersionPatch = 5;

private:
    // One argument: false on a failure, whose message is then in the buffer.
    bool ParseLongOption(char** argv, int argc, int& index);
    bool ParseShortOption(char** argv, int argc, int& index);
    bool AddEntry(std::uint8_t isOption, std::int32_t optionId, const char* value);
    void ResetBuffer(std::uint32_t capacity);
    void PrintSummary();
    void PrintBanner();

    const OptionDescription* descriptions_;
    std::uint32_t rowCount_;
    ParsedOptionList& parsed_;
    ErrorReporter reportError_;
    char buffer_[kSummaryBufferCapacity];
    char errorText_[kErrorBufferCapacity];
    std::uint32_t bufferCapacity_ = 0;
    std::uint32_t bufferLength_ = 0;
};
