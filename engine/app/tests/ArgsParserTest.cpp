/*
 * Tests the command-line parser: the program's option table, its help and error output, prefix
 * matching, values, short groups, positionals and the entry cap, and then the generic ArgsParser
 * on a small table of its own. Parse puts the program name before the words, builds a null-ended
 * argv, runs ParseCommandLine and captures stdout. Results are read from the global
 * s_parsedOptions, which each parse refills, and from the GetOptionValue and HasOption helpers.
 */
#include "engine/app/ArgsParser.h"
#include "engine/app/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ParseResult {
    // 1 when the program should go on, 0 when it must stop after help, version or an error.
    int go;
    std::string output;
};

// Parsed values point into argv, which stays alive until the next parse.
std::vector<std::string> s_words;

// The words are moved into the file-level s_words rather than kept locally, so the argv pointers
// and any values pointing into them stay valid after Parse returns. The count passed excludes the
// closing null.
ParseResult Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "DwenPlayer");
    s_words = std::move(words);
    std::vector<std::string>& kept = s_words;
    std::vector<char*> argv;
    for (std::string& word : kept) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    const int go = dwenplayer::ParseCommandLine(argv.data(), static_cast<int>(kept.size()));
    return {go, ::testing::internal::GetCapturedStdout()};
}

// The message line between the error heading and the summary.
std::string ErrorMessage(const std::string& output) {
    const std::string heading = "Command line parsing error:\n";
    // The text up to the next newline after the heading is returned; "<no error>" makes a missing
    // error show up plainly in a failed comparison.
    const auto start = output.find(heading);
    if (start == std::string::npos) {
        return "<no error>";
    }
    const auto from = start + heading.size();
    return output.substr(from, output.find('\n', from) - from);
}

using dwenplayer::GetOptionValue;
using dwenplayer::HasOption;
using dwenplayer::s_parsedOptions;

// In each help text, the first run of two spaces ends the name part, and the description must
// start at index 33. The same table must also pass the generic validator.
TEST(ArgsParser, HelpTextsArePaddedToColumn33) {
    for (const auto& option : dwenplayer::s_optionDescriptions) {
        const std::string text = option.helpText;
        const auto gap = text.find("  ");
        ASSERT_NE(gap, std::string::npos) << text;
        EXPECT_EQ(text.find_first_not_of(' ', gap), 33u) << text;
    }
    EXPECT_TRUE(ArgsParser::ValidateDescriptions(dwenplayer::s_optionDescriptions, dwenplayer::kOptionCount));
}

// "--he" is a unique prefix of help. The output is the banner plus every help line and nothing
// else, and help wins over version even when version comes first.
TEST(ArgsParser, HelpPrintsBannerAndThirteenLinesAndStops) {
    const ParseResult result = Parse({"--he"});
    EXPECT_EQ(result.go, 0);
    std::string expected = "DwenPlayer 0.6.5\n================\n";
    for (const auto& option : dwenplayer::s_optionDescriptions) {
        expected += std::string(option.helpText) + "\n";
    }
    EXPECT_EQ(result.output, expected);
    // help is tested before version.
    EXPECT_EQ(Parse({"--version", "--help"}).output, expected);
}

TEST(ArgsParser, NoArgumentsGoOnWithNothingSet) {
    const ParseResult result = Parse({});
    EXPECT_EQ(result.go, 1);
    EXPECT_EQ(result.output, "");
    for (std::int32_t id = 0; id < static_cast<std::int32_t>(dwenplayer::kOptionCount); ++id) {
        EXPECT_FALSE(ArgsParser::HasOption(s_parsedOptions, id));
    }
}

// An exact name beats a longer one that it prefixes: "--script" is script, not script-file. A
// prefix is accepted only when a single option matches, so "--vers" resolves but "--ver" does not.
// Version stops the run, yet its entry is still recorded.
TEST(ArgsParser, LongNamesResolveByExactNameOrUniquePrefix) {
    struct Case {
        const char* argument;
        std::int32_t option;
    } cases[] = {
        {"--co=x", dwenplayer::kOptionCountry},       {"--vers", dwenplayer::kOptionVersion},
        {"--script-fil=f", dwenplayer::kOptionScriptFile}, {"--script=s", dwenplayer::kOptionScript},
        {"--lang=en", dwenplayer::kOptionLanguage},    {"--verbose", dwenplayer::kOptionVerbose},
    };
    for (const Case& c : cases) {
        const ParseResult result = Parse({c.argument});
        if (c.option == dwenplayer::kOptionVersion) {
            EXPECT_EQ(result.go, 0) << c.argument;
            EXPECT_EQ(result.output.rfind("DwenPlayer version 0.6.5 (", 0), 0u) << result.output;
        } else {
            EXPECT_EQ(result.go, 1) << c.argument << result.output;
        }
        ASSERT_EQ(s_parsedOptions.count, 1u) << c.argument;
        EXPECT_EQ(s_parsedOptions.entries[0].optionId, c.option) << c.argument;
    }
    Parse({"--lang=en"});
    EXPECT_STREQ(GetOptionValue(dwenplayer::kOptionLanguage), "en");
}

// Every failure stops the run. A value given to a flag, or a value-taking option followed by
// another option, yields a fixed internal message rather than a specific one. In a short group,
// the bad letter is reported alone ("-x"), and with several bad words only the first is named.
TEST(ArgsParser, FailuresHaveExactMessages) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{"--c"}, "--c is ambiguous!"},
        {{"--cu"}, "--cu is ambiguous!"},
        {{"--ve"}, "--ve is ambiguous!"},
        {{"--ver"}, "--ver is ambiguous!"},
        {{"--scrip"}, "--scrip is ambiguous!"},
        {{"--foo"}, "--foo is an invalid option!"},
        {{"--verbosex"}, "--verbosex is an invalid option!"},
        {{"--mute=1"}, "Unknown error in ArgsParser, line 310!"},
        {{"--language", "--mute"}, "Unknown error in ArgsParser, line 331!"},
        {{"--mute", "--language"}, "--language requires an argument!"},
        {{"-hx"}, "-x is an invalid option!"},
        {{"-x"}, "-x is an invalid option!"},
        {{"--mute", "--bogus", "--foo"}, "--bogus is an invalid option!"},
    };
    for (const Case& c : cases) {
        const ParseResult result = Parse(c.words);
        EXPECT_EQ(result.go, 0) << c.message;
        EXPECT_EQ(ErrorMessage(result.output), c.message);
    }
}

TEST(ArgsParser, ErrorOutputComesInOrder) {
    const ParseResult result = Parse({"--foo"});
    // The order is banner, heading, message, a blank line, the summary heading, and then the help
    // lines; the check of the last line shows the summary runs to the table's end.
    const std::string head = "DwenPlayer 0.6.5\n================\nCommand line parsing error:\n--foo is an invalid "
                             "option!\n\nHere is a summary of command-line options:\n--help, -h ";
    EXPECT_EQ(result.output.substr(0, head.size()), head);
    EXPECT_EQ(result.output.substr(result.output.size() - 9), "running.\n");
}

// "=a", a following word, "=c" and an empty "=" are all values. Repeats keep their order,
// GetOptionValue returns the last one ("b"), and an empty value still counts as present.
TEST(ArgsParser, ValuesAndRepeatsKeepCommandLineOrder) {
    ASSERT_EQ(Parse({"--script=a", "--script", "b", "--script-file=c", "--language="}).go, 1);
    ASSERT_EQ(s_parsedOptions.count, 4u);
    const char* values[] = {"a", "b", "c", ""};
    const std::int32_t ids[] = {dwenplayer::kOptionScript, dwenplayer::kOptionScript,
                                dwenplayer::kOptionScriptFile, dwenplayer::kOptionLanguage};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s_parsedOptions.entries[i].optionId, ids[i]);
        EXPECT_STREQ(s_parsedOptions.entries[i].value, values[i]);
    }
    EXPECT_STREQ(GetOptionValue(dwenplayer::kOptionScript), "b");
    EXPECT_TRUE(HasOption(dwenplayer::kOptionLanguage));
    EXPECT_STREQ(GetOptionValue(dwenplayer::kOptionLanguage), "");
}

TEST(ArgsParser, ShortGroupsAndPositionals) {
    // A group repeats the same option, so "-hh" records help twice.
    EXPECT_EQ(Parse({"-hh"}).go, 0);
    ASSERT_EQ(s_parsedOptions.count, 2u);
    EXPECT_EQ(s_parsedOptions.entries[1].optionId, dwenplayer::kOptionHelp);

    // After "--" everything is positional; options are moved in front of positionals.
    ASSERT_EQ(Parse({"first", "--", "--mute", "-", "--verbose"}).go, 1);
    EXPECT_FALSE(HasOption(dwenplayer::kOptionMute));
    ASSERT_EQ(s_parsedOptions.count, 4u);
    EXPECT_STREQ(s_parsedOptions.entries[0].value, "first");
    EXPECT_EQ(s_parsedOptions.entries[3].isOption, 0);

    // The option is moved ahead of both positionals, and the positionals keep their order.
    ASSERT_EQ(Parse({"one", "--mute", "two"}).go, 1);
    EXPECT_EQ(s_parsedOptions.entries[0].optionId, dwenplayer::kOptionMute);
    EXPECT_STREQ(s_parsedOptions.entries[1].value, "one");
    EXPECT_STREQ(s_parsedOptions.entries[2].value, "two");
}

// Positionals count toward the cap too: 256 entries fit, and a 257th entry fails with "Too many
// arguments!".
TEST(ArgsParser, TwoHundredFiftySixEntriesFitAndOneMoreIsTooMany) {
    std::vector<std::string> words(256, "positional");
    EXPECT_EQ(Parse(words).go, 1);
    EXPECT_EQ(s_parsedOptions.count, 256u);
    words.push_back("--mute");
    const ParseResult result = Parse(words);
    EXPECT_EQ(result.go, 0);
    EXPECT_EQ(ErrorMessage(result.output), "Too many arguments!");
}

// The 2000-character name does not fit in the message, so the message keeps only the text that
// follows it.
TEST(ArgsParser, OverlongArgumentLeavesOutThePieceThatDoesNotFit) {
    const ParseResult result = Parse({"--" + std::string(2000, 'f')});
    EXPECT_EQ(ErrorMessage(result.output), " is an invalid option!");
}

// Validation refuses a repeated long name, an entry with no name at all, and a null table with a
// nonzero count; a null table with a zero count passes. The flag on IsValidOptionName admits an
// inner hyphen, but a leading one is refused either way.
TEST(ArgsParser, GenericTableRules) {
    const ArgsParser::OptionDescription duplicate[] = {{"a", "alpha", 0, nullptr}, {"b", "alpha", 0, nullptr}};
    EXPECT_FALSE(ArgsParser::ValidateDescriptions(duplicate, 2));
    const ArgsParser::OptionDescription nameless[] = {{nullptr, nullptr, 0, nullptr}};
    EXPECT_FALSE(ArgsParser::ValidateDescriptions(nameless, 1));
    EXPECT_TRUE(ArgsParser::ValidateDescriptions(nullptr, 0));
    EXPECT_FALSE(ArgsParser::ValidateDescriptions(nullptr, 1));
    EXPECT_FALSE(ArgsParser::IsValidOptionName("-x", true));
    EXPECT_FALSE(ArgsParser::IsValidOptionName("a-b", false));
    EXPECT_TRUE(ArgsParser::IsValidOptionName("a-b", true));

    // Short options with values: attached, following, and kind 2 before another option.
    const ArgsParser::OptionDescription table[] = {
        {"o", "output", 1, "-o"}, {"l", "level", 2, "-l"}, {"v", "verbose", 0, "-v"}, {"vv", nullptr, 0, "-vv"}};
    ArgsParser::ParsedOptionList list;
    std::string words[] = {"prog", "-ofile", "-l", "-o", "x", "-vvq"};
    // words[5] is left out, so this parse sees five words.
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), words[4].data()};
    // The callback given here ignores its text, so the messages below are read through ErrorText.
    ArgsParser parser(table, 4, list, [](const char*) {});
    ASSERT_EQ(parser.Parse(argv, 5), 1);
    ASSERT_EQ(list.count, 3u);
    EXPECT_STREQ(list.entries[0].value, "file");
    EXPECT_EQ(list.entries[1].optionId, 1);
    EXPECT_EQ(list.entries[1].value, nullptr);
    EXPECT_STREQ(list.entries[2].value, "x");

    // A kind-0 short name longer than one character cannot start a group.
    char* group[] = {words[0].data(), words[5].data()};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(parser.Parse(group, 2), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_STREQ(parser.ErrorText(), "Unknown error in ArgsParser, line 401!");

    // Unlike kind 2, a kind 1 option whose next word starts with "-" fails with a fixed internal
    // message.
    std::string oWithDash[] = {"prog", "-o", "-v"};
    char* dash[] = {oWithDash[0].data(), oWithDash[1].data(), oWithDash[2].data()};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(parser.Parse(dash, 3), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_STREQ(parser.ErrorText(), "Unknown error in ArgsParser, line 373!");

    // A value-taking letter may not be grouped, even in last place; the message quotes the whole
    // word.
    std::string grouped[] = {"prog", "-vo"};
    char* takesValue[] = {grouped[0].data(), grouped[1].data()};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(parser.Parse(takesValue, 2), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_STREQ(parser.ErrorText(),
                 "Impossible to enqueue one-char options that take arguments! (when parsing \"-vo\")");
}

} // namespace
