/*
 * Turns argv into entries of a caller-owned ParsedOptionList, following a table of
 * OptionDescription rows. Parse checks the table, walks the arguments and hands each one to the
 * long or short option parser, and every entry goes in through AddEntry. Error text builds up
 * piece by piece in the fixed buffer_ through AppendError. On failure that text is copied to
 * errorText_, handed to reportError_, and followed by a banner and a summary of the help texts. On
 * success the options are moved ahead of the positional arguments, and --help or --version print
 * and stop. HasOption and GetOptionValue then query the list.
 */
#include "engine/app/ArgsParser.h"

#include "base/Format.h"
#include "base/Log.h"
#include "engine/app/Version.h"

#include <cctype>
#include <cstring>

namespace {

// A null argument never counts as a dash, so a missing next argument is treated like a value.
bool StartsWithDash(const char* text) {
    return text != nullptr && text[0] == '-';
}

} // namespace

ArgsParser::ArgsParser(const OptionDescription* descriptions, std::uint32_t rowCount, ParsedOptionList& parsed,
                       ErrorReporter reportError)
    : descriptions_(descriptions), rowCount_(rowCount), parsed_(parsed), reportError_(reportError) {
    buffer_[0] = '\0';
    errorText_[0] = '\0';
}

// A name must be nonempty, must not start with a dash, and must be letters and digits. Long names
// may also hold inner dashes, so "dry-run" passes but "-x" and "a_b" fail. The cast to unsigned
// char keeps isalnum defined for negative chars.
bool ArgsParser::IsValidOptionName(const char* name, bool dashesAllowed) {
    if (name == nullptr || name[0] == '\0' || name[0] == '-') {
        return false;
    }
    for (const char* c = name; *c != '\0'; ++c) {
        const bool alphanumeric = std::isalnum(static_cast<unsigned char>(*c)) != 0;
        if (!alphanumeric && !(dashesAllowed && *c == '-')) {
            return false;
        }
    }
    return true;
}

// An empty table passes even with a null pointer. Otherwise every row needs at least one valid
// name, and no short or long name may repeat.
bool ArgsParser::ValidateDescriptions(const OptionDescription* descriptions, std::uint32_t rowCount) {
    if (rowCount == 0) {
        return true;
    }
    if (descriptions == nullptr) {
        return false;
    }
    for (std::uint32_t row = 0; row < rowCount; ++row) {
        const OptionDescription& option = descriptions[row];
        if (option.shortName == nullptr && option.longName == nullptr) {
            return false;
        }
        if (option.shortName != nullptr && !IsValidOptionName(option.shortName, false)) {
            return false;
        }
        if (option.longName != nullptr && !IsValidOptionName(option.longName, true)) {
            return false;
        }
        // Comparing each row only with earlier rows checks each pair once.
        for (std::uint32_t earlier = 0; earlier < row; ++earlier) {
            const OptionDescription& other = descriptions[earlier];
            if (option.shortName != nullptr && other.shortName != nullptr &&
                std::strcmp(option.shortName, other.shortName) == 0) {
                return false;
            }
            if (option.longName != nullptr && other.longName != nullptr &&
                std::strcmp(option.longName, other.longName) == 0) {
                return false;
            }
        }
    }
    return true;
}

bool ArgsParser::HasOption(const ParsedOptionList& parsed, std::int32_t optionId) {
    for (std::uint32_t i = 0; i < parsed.count; ++i) {
        if (parsed.entries[i].isOption != 0 && parsed.entries[i].optionId == optionId) {
            return true;
        }
    }
    return false;
}

// Searches from the end, so the last occurrence wins: "--out=a --out=b" gives "b". Null comes back
// both when the option is absent and when it was given without a value.
const char* ArgsParser::GetOptionValue(const ParsedOptionList& parsed, std::int32_t optionId) {
    for (std::uint32_t i = parsed.count; i > 0; --i) {
        const ParsedOption& entry = parsed.entries[i - 1];
        if (entry.isOption != 0 && entry.optionId == optionId) {
            return entry.value;
        }
    }
    return nullptr;
}

// buffer_ serves both the error text and the help summary, each with its own capacity.
void ArgsParser::ResetBuffer(std::uint32_t capacity) {
    bufferCapacity_ = capacity;
    bufferLength_ = 0;
    buffer_[0] = '\0';
}

void ArgsParser::AppendError(const char* text) {
    if (text == nullptr || bufferCapacity_ == 0) {
        return;
    }
    const std::size_t length = std::strlen(text);
    // A piece that does not fit is dropped whole rather than cut, so the buffer always ends in a
    // NUL. For example, with capacity 10, length 6 and a 4-character piece, 6 + 4 + 1 = 11 > 10,
    // so nothing is added.
    if (bufferLength_ + length + 1 > bufferCapacity_) {
        return;
    }
    std::memcpy(buffer_ + bufferLength_, text, length + 1);
    bufferLength_ += static_cast<std::uint32_t>(length);
}

// The number given by the caller goes into the message; the 64-byte text holds it with room to
// spare.
void ArgsParser::ReportInternalError(int line) {
    char text[64];
    zund::FormatString(text, sizeof text, "Unknown error in ArgsParser, line %d!", line);
    AppendError(text);
}

// The value is kept as the pointer given, which points into the argv strings, so the list is only
// usable while argv lives.
bool ArgsParser::AddEntry(std::uint8_t isOption, std::int32_t optionId, const char* value) {
    if (parsed_.count >= parsed_.capacity) {
        AppendError("Too many arguments!");
        return false;
    }
    parsed_.entries[parsed_.count++] = ParsedOption{isOption, optionId, value};
    return true;
}

// text is the argument after "--". Parse only calls this when text is nonempty, because a bare
// "--" is handled there.
bool ArgsParser::ParseLongOption(char** argv, int argc, int& index) {
    const char* argument = argv[index];
    const char* text = argument + 2;
    std::int32_t chosen = -1;
    std::size_t matched = 0;

    // Exact name first: the name followed by the text's end or by "=".
    for (std::uint32_t row = 0; row < rowCount_ && chosen < 0; ++row) {
        const char* name = descriptions_[row].longName;
        if (name == nullptr) {
            continue;
        }
        const std::size_t length = std::strlen(name);
        if (std::strncmp(text, name, length) == 0 && (text[length] == '\0' || text[length] == '=')) {
            chosen = static_cast<std::int32_t>(row);
            matched = length;
        }
    }

    // Otherwise the longest common start among names sharing the first character, which must be unique.
    if (chosen < 0) {
        std::size_t best = 0;
        std::uint32_t bestRows = 0;
        for (std::uint32_t row = 0; row < rowCount_; ++row) {
            const char* name = descriptions_[row].longName;
            if (name == nullptr || name[0] == '\0' || name[0] != text[0]) {
                continue;
            }
            std::size_t common = 0;
            while (text[common] != '\0' && name[common] != '\0' && text[common] == name[common]) {
                ++common;
            }
            if (common > best) {
                best = common;
                bestRows = 1;
                chosen = static_cast<std::int32_t>(row);
            } else if (common == best) {
                ++bestRows;
            }
        }
        if (chosen < 0) {
            AppendError(argument);
            AppendError(" is an invalid option!");
            return false;
        }
        if (bestRows > 1) {
            AppendError(argument);
            AppendError(" is ambiguous!");
            return false;
        }
        matched = best;
    }

    const char* rest = text + matched;
    // After an abbreviation the next character must be the end or "="; "--verbx" against "verbose"
    // stops at 4 with "x" left and is rejected.
    if (rest[0] != '\0' && rest[0] != '=') {
        AppendError(argument);
        AppendError(" is an invalid option!");
        return false;
    }
    const OptionDescription& option = descriptions_[chosen];
    // "--out=" stores an empty string, not null.
    if (rest[0] == '=') {
        if (option.argumentKind == kNoArgument) {
            ReportInternalError(310);
            return false;
        }
        return AddEntry(1, chosen, rest + 1);
    }
    // A long option with an optional argument takes a value only through "=", never from the next
    // argument.
    if (option.argumentKind != kRequiredArgument) {
        return AddEntry(1, chosen, nullptr);
    }
    if (index + 1 >= argc) {
        AppendError(argument);
        AppendError(" requires an argument!");
        return false;
    }
    // A required value may not start with a dash, so "--out -x" and "--out -" both fail.
    if (StartsWithDash(argv[index + 1])) {
        ReportInternalError(331);
        return false;
    }
    ++index;
    return AddEntry(1, chosen, argv[index]);
}

// Short names may be longer than one character; the longest name that starts text wins. For
// example, with "v" and "vv", "-vvx" matches "vv" and leaves "x".
bool ArgsParser::ParseShortOption(char** argv, int argc, int& index) {
    const char* argument = argv[index];
    const char* text = argument + 1;
    std::int32_t chosen = -1;
    std::size_t matched = 0;
    for (std::uint32_t row = 0; row < rowCount_; ++row) {
        const char* name = descriptions_[row].shortName;
        if (name == nullptr) {
            continue;
        }
        const std::size_t length = std::strlen(name);
        // The later row wins among prefixes of equal length.
        if (length > 0 && length >= matched && std::strncmp(text, name, length) == 0) {
            chosen = static_cast<std::int32_t>(row);
            matched = length;
        }
    }
    if (chosen < 0) {
        AppendError(argument);
        AppendError(" is an invalid option!");
        return false;
    }

    const OptionDescription& option = descriptions_[chosen];
    const char* rest = text + matched;
    // Text left after the name is the value for any option that takes one, so "-ofile" gives
    // "file" whether the argument is required or optional.
    if (rest[0] != '\0') {
        if (option.argumentKind != kNoArgument) {
            return AddEntry(1, chosen, rest);
        }
        // Leftover text after a multi-character no-argument name is reported, not split into a
        // group.
        if (matched > 1) {
            ReportInternalError(401);
            return false;
        }
        // "-abc" with no-argument options a, b and c adds three entries in that order. For each
        // grouped character, the last row with that one-character name is used.
        if (!AddEntry(1, chosen, nullptr)) {
            return false;
        }
        // A group of one-character options, each without a value.
        for (const char* c = rest; *c != '\0'; ++c) {
            std::int32_t grouped = -1;
            for (std::uint32_t row = 0; row < rowCount_; ++row) {
                const char* name = descriptions_[row].shortName;
                if (name != nullptr && name[0] == *c && name[1] == '\0') {
                    grouped = static_cast<std::int32_t>(row);
                }
            }
            if (grouped < 0) {
                const char invalid[3] = {'-', *c, '\0'};
                AppendError(invalid);
                AppendError(" is an invalid option!");
                return false;
            }
            if (descriptions_[grouped].argumentKind != kNoArgument) {
                AppendError("Impossible to enqueue one-char options that take arguments! (when parsing ");
                AppendError("\"");
                AppendError(argument);
                AppendError("\")");
                return false;
            }
            if (!AddEntry(1, grouped, nullptr)) {
                return false;
            }
        }
        return true;
    }

    // A separate value comes from the next argument only if it exists and does not start with a
    // dash. Otherwise a required argument fails, while an optional one is stored as null and the
    // next argument is left for the main loop.
    if (option.argumentKind == kNoArgument) {
        return AddEntry(1, chosen, nullptr);
    }
    if (index + 1 >= argc) {
        if (option.argumentKind == kRequiredArgument) {
            AppendError(argument);
            AppendError(" requires an argument!");
            return false;
        }
        return AddEntry(1, chosen, nullptr);
    }
    if (StartsWithDash(argv[index + 1])) {
        if (option.argumentKind == kRequiredArgument) {
            ReportInternalError(373);
            return false;
        }
        return AddEntry(1, chosen, nullptr);
    }
    ++index;
    return AddEntry(1, chosen, argv[index]);
}

void ArgsParser::PrintBanner() {
    zund::Log("DwenPlayer %d.%d.%d\n", kRuntimeVersionMajor, kRuntimeVersionMinor, kRuntimeVersionPatch);
    zund::Log("================\n");
}

// Help texts appear one per line, and only for a table that passes validation. Texts that no
// longer fit in kSummaryBufferCapacity are dropped.
void ArgsParser::PrintSummary() {
    ResetBuffer(kSummaryBufferCapacity);
    if (ValidateDescriptions(descriptions_, rowCount_)) {
        for (std::uint32_t row = 0; row < rowCount_; ++row) {
            if (descriptions_[row].helpText != nullptr) {
                AppendError(descriptions_[row].helpText);
                AppendError("\n");
            }
        }
    }
    zund::Log("%s", buffer_);
}

// Returns 1 when the caller should go on, and 0 after an error or after printing help or the
// version. The entry count is reset first, so each call starts from an empty list.
int ArgsParser::Parse(char** argv, int argc) {
    parsed_.count = 0;
    errorText_[0] = '\0';
    ResetBuffer(kErrorBufferCapacity);

    bool ok = true;
    if (!ValidateDescriptions(descriptions_, rowCount_)) {
        AppendError("No argument descriptions!");
        ok = false;
    }
    bool positionalOnly = false;
    // Index 1 skips the program name. The option parsers advance index when they take the next
    // argument as a value, and the loop stops at the first failure.
    for (int index = 1; ok && index < argc; ++index) {
        const char* argument = argv[index];
        if (argument == nullptr) {
            continue;
        }
        // A bare "-" and anything after "--" are positional, and the "--" itself is not stored.
        if (positionalOnly || argument[0] != '-' || argument[1] == '\0') {
            ok = AddEntry(0, -1, argument);
        } else if (argument[1] == '-' && argument[2] == '\0') {
            positionalOnly = true;
        } else if (argument[1] == '-') {
            ok = ParseLongOption(argv, argc, index);
        } else {
            ok = ParseShortOption(argv, argc, index);
        }
    }

    if (!ok) {
        // The summary reuses the buffer; the message stays readable for the caller.
        std::memcpy(errorText_, buffer_, bufferLength_ + 1);
        PrintBanner();
        reportError_(buffer_);
        zund::Log("\nHere is a summary of command-line options:\n");
        PrintSummary();
        return 0;
    }

    // Options first, then positional arguments, each group in command-line order.
    ParsedOption reordered[kParsedOptionCapacity];
    std::uint32_t placed = 0;
    for (std::uint32_t pass = 0; pass < 2; ++pass) {
        for (std::uint32_t i = 0; i < parsed_.count; ++i) {
            if ((parsed_.entries[i].isOption != 0) == (pass == 0)) {
                reordered[placed++] = parsed_.entries[i];
            }
        }
    }
    // placed equals parsed_.count, since each entry lands in exactly one pass.
    std::memcpy(parsed_.entries, reordered, placed * sizeof(ParsedOption));

    // Help is searched across all entries before version, so "--version --help" prints help. The
    // match is by the row's long name, so a short alias of that row also triggers it.
    for (std::uint32_t i = 0; i < parsed_.count; ++i) {
        const ParsedOption& entry = parsed_.entries[i];
        if (entry.isOption != 0 && descriptions_[entry.optionId].longName != nullptr &&
            std::strcmp(descriptions_[entry.optionId].longName, "help") == 0) {
            PrintBanner();
            PrintSummary();
            return 0;
        }
    }
    for (std::uint32_t i = 0; i < parsed_.count; ++i) {
        const ParsedOption& entry = parsed_.entries[i];
        if (entry.isOption != 0 && descriptions_[entry.optionId].longName != nullptr &&
            std::strcmp(descriptions_[entry.optionId].longName, "version") == 0) {
            zund::Log("DwenPlayer version %d.%d.%d (%s) [%s]\n", kRuntimeVersionMajor, kRuntimeVersionMinor,
                      kRuntimeVersionPatch, dwenplayer::BuildDateTime(), dwenplayer::BuildRevision());
            return 0;
        }
    }
    return 1;
}
